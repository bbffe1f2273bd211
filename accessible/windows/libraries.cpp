// UI Automation core and oleacc, loaded the first time a reader asks.
#include "accessible/windows/uia.hpp"

namespace accessible::win {

namespace {

// Looks up `name` in `module`, typed as `function`.
template <class Function>
bool find(HMODULE module, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return function != nullptr;
}

bool uia_loaded = false;
const Uia* replacement = nullptr;

}  // namespace

const Uia* Uia::load() {
  if (replacement) return replacement;
  static const Uia* const uia = [] () -> const Uia* {
    static Uia functions{};
    HMODULE module = LoadLibraryW(L"uiautomationcore.dll");
    if (!module) return nullptr;
    const bool found = find(module, "UiaReturnRawElementProvider", functions.ReturnRawElementProvider) &&
                       find(module, "UiaHostProviderFromHwnd", functions.HostProviderFromHwnd) &&
                       find(module, "UiaRaiseAutomationEvent", functions.RaiseAutomationEvent) &&
                       find(module, "UiaRaiseAutomationPropertyChangedEvent",
                            functions.RaiseAutomationPropertyChangedEvent) &&
                       find(module, "UiaDisconnectProvider", functions.DisconnectProvider);
    if (!found) return nullptr;
    // These two may be missing (Windows before 10 1709, Wine 8).
    find(module, "UiaRaiseNotificationEvent", functions.RaiseNotificationEvent);
    find(module, "UiaGetReservedNotSupportedValue", functions.GetReservedNotSupportedValue);
    return &functions;
  }();
  uia_loaded = uia != nullptr;
  return uia;
}

const Uia* Uia::loaded() {
  if (replacement) return replacement;
  return uia_loaded ? load() : nullptr;
}

void Uia::replace(const Uia* functions) { replacement = functions; }

const Oleacc* Oleacc::load() {
  static const Oleacc* const oleacc = [] () -> const Oleacc* {
    static Oleacc functions{};
    HMODULE module = LoadLibraryW(L"oleacc.dll");
    if (!module) return nullptr;
    const bool found = find(module, "LresultFromObject", functions.LresultFromObject) &&
                       find(module, "CreateStdAccessibleObject", functions.CreateStdAccessibleObject) &&
                       find(module, "AccessibleObjectFromWindow", functions.AccessibleObjectFromWindow);
    return found ? &functions : nullptr;
  }();
  return oleacc;
}

}  // namespace accessible::win
