// UI Automation's numbers as a client sees them (UIAutomationClient.h and
// UIAutomationCoreApi.h), written out for the tests so that none takes
// them from the code it checks.
#pragma once

#include <windows.h>

namespace uia_id {
// Patterns
constexpr int TEXT_PATTERN = 10014;
// Events
constexpr int LIVE_REGION_CHANGED = 20024;
// Properties
constexpr int CONTROL_TYPE = 30003, NAME = 30005, AUTOMATION_ID = 30011, LABELED_BY = 30018, VALUE = 30045,
              LIVE_SETTING = 30135;
// UIA_E_ELEMENTNOTAVAILABLE
constexpr HRESULT ELEMENT_NOT_AVAILABLE = static_cast<HRESULT>(0x80040201);
}  // namespace uia_id
