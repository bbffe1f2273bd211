// Text: a label's or an entry's text in characters, its caret, one run of
// attributes covering it all (a reader looks for the run to find the line
// it reads), and an entry's selection. Every offset is checked: one out of
// range gives nothing, or is clamped as GTK's entries clamp it.
#include "accessible/atk/node.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace accessible::atk {

namespace {

// The text as characters, counted as the model counts them: a U+0000 in
// it is a character like any other, not the end of the text.
std::u32string text_of(gpointer object) {
  const Element* element = element_of(object);
  if (!element) return {};
  return guarded([&] { return code_points(model_of(object)->text(*element)); }, std::u32string());
}

int length_of(const std::u32string& text) { return static_cast<int>(text.size()); }

// Characters [start, end) of `text`; an end of -1 or past the text is its end.
gchar* substring(const std::u32string& text, int start, int end) {
  const int length = length_of(text);
  if (end < 0 || end > length) end = length;
  if (start < 0) start = 0;
  if (start >= end) return g_strdup("");
  return g_strdup(utf8_of(std::u32string_view(text).substr(start, end - start)).c_str());
}

gchar* text_get_text(AtkText* text, gint start, gint end) { return substring(text_of(text), start, end); }

gint text_character_count(AtkText* text) {
  const Element* element = element_of(text);
  return element ? guarded([&] { return model_of(text)->length(*element); }, 0) : 0;
}

gint text_caret_offset(AtkText* text) {
  const Element* entry = element_of(text, Role::entry);
  return entry ? guarded([&] { return model_of(text)->caret(*entry); }, 0) : 0;
}

gboolean text_set_caret_offset(AtkText* text, gint offset) {
  const Element* entry = element_of(text, Role::entry);
  if (!entry) return FALSE;
  return guarded([&] { return model_of(text)->set_caret(*entry, offset); }, false) ? TRUE : FALSE;
}

gunichar text_character_at(AtkText* text, gint offset) {
  const std::u32string all = text_of(text);
  if (offset < 0 || offset >= length_of(all)) return 0;
  return all[offset];
}

// Each text is one line: every unit longer than a character is all of it.
gchar* text_piece(AtkText* text, gint offset, bool character, gint* start, gint* end) {
  const std::u32string all = text_of(text);
  const int length = length_of(all);
  if (!character) {
    *start = 0;
    *end = length;
    return substring(all, 0, length);
  }
  if (offset < 0 || offset >= length) {
    *start = *end = offset < 0 ? 0 : length;
    return g_strdup("");
  }
  *start = offset;
  *end = offset + 1;
  return substring(all, offset, offset + 1);
}

gchar* text_at_offset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  return text_piece(text, offset, boundary == ATK_TEXT_BOUNDARY_CHAR, start, end);
}

gchar* text_string_at_offset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
  return text_piece(text, offset, granularity == ATK_TEXT_GRANULARITY_CHAR, start, end);
}

AtkAttributeSet* with(AtkAttributeSet* set, AtkTextAttribute name, const std::string& value) {
  auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  attribute->name = g_strdup(atk_text_attribute_get_name(name));
  attribute->value = g_strdup(value.c_str());
  return g_slist_prepend(set, attribute);
}

// As GTK writes a colour: its three 16-bit channels.
std::string colour_value(const Colour& colour) {
  return std::to_string(colour.red) + "," + std::to_string(colour.green) + "," + std::to_string(colour.blue);
}

// The whole text is one run, written left to right, in one font and colour:
// the attributes a reader reads of the text under the caret, as GTK gives
// them.
AtkAttributeSet* text_run_attributes(AtkText* text, gint offset, gint* start, gint* end) {
  const int length = length_of(text_of(text));
  if (offset < 0 || offset > length) {
    *start = *end = -1;
    return nullptr;
  }
  *start = 0;
  *end = length;
  // Worked out first, where a failure can still answer with less: the set
  // itself is made of GLib's allocations alone.
  using Attributes = std::vector<std::pair<AtkTextAttribute, std::string>>;
  const Attributes attributes = guarded(
      [&] {
        Attributes out{{ATK_TEXT_ATTR_DIRECTION, atk_text_attribute_get_value(ATK_TEXT_ATTR_DIRECTION, 1)}};
        const Element* element = element_of(text);
        const std::optional<TextStyle> style = element ? model_of(text)->text_style(*element) : std::nullopt;
        if (!style) return out;
        if (style->background) out.emplace_back(ATK_TEXT_ATTR_BG_COLOR, colour_value(*style->background));
        if (style->foreground) out.emplace_back(ATK_TEXT_ATTR_FG_COLOR, colour_value(*style->foreground));
        out.emplace_back(ATK_TEXT_ATTR_WEIGHT, std::to_string(style->weight));
        out.emplace_back(ATK_TEXT_ATTR_SIZE, std::to_string(style->points));
        out.emplace_back(ATK_TEXT_ATTR_FAMILY_NAME, style->family);
        return out;
      },
      Attributes());
  AtkAttributeSet* set = nullptr;
  for (const auto& [name, value] : attributes) set = with(set, name, value);
  return set;
}

AtkAttributeSet* text_default_attributes(AtkText* text) {
  gint start = 0, end = 0;
  return text_run_attributes(text, 0, &start, &end);
}

// An entry has one selection at most, as Tk's entries do.
Range selection_of(AtkText* text) {
  const Element* entry = element_of(text, Role::entry);
  return entry ? guarded([&] { return model_of(text)->selection(*entry); }, Range{}) : Range{};
}

gint text_n_selections(AtkText* text) {
  const Range selection = selection_of(text);
  return selection.start < selection.end ? 1 : 0;
}

gchar* text_get_selection(AtkText* text, gint index, gint* start, gint* end) {
  const Range selection = selection_of(text);
  if (index != 0 || selection.start == selection.end) {
    *start = *end = 0;
    return nullptr;
  }
  *start = selection.start;
  *end = selection.end;
  return substring(text_of(text), selection.start, selection.end);
}

bool select(AtkText* text, Range range) {
  const Element* entry = element_of(text, Role::entry);
  if (!entry) return false;
  if (range.start > range.end) std::swap(range.start, range.end);
  return guarded([&] { return model_of(text)->set_selection(*entry, range); }, false);
}

gboolean text_add_selection(AtkText* text, gint start, gint end) {
  // A second selection is one more than an entry holds.
  if (text_n_selections(text) != 0 || start == end) return FALSE;
  return select(text, {start, end}) ? TRUE : FALSE;
}

gboolean text_set_selection(AtkText* text, gint index, gint start, gint end) {
  if (index != 0 || start == end) return FALSE;
  return select(text, {start, end}) ? TRUE : FALSE;
}

gboolean text_remove_selection(AtkText* text, gint index) {
  if (index != 0 || text_n_selections(text) == 0) return FALSE;
  return select(text, {0, 0}) ? TRUE : FALSE;
}

}  // namespace

void text_init(gpointer iface, gpointer) {
  auto* text = static_cast<AtkTextIface*>(iface);
  text->get_text = text_get_text;
  text->get_character_count = text_character_count;
  text->get_caret_offset = text_caret_offset;
  text->set_caret_offset = text_set_caret_offset;
  text->get_character_at_offset = text_character_at;
  text->get_text_at_offset = text_at_offset;
  text->get_string_at_offset = text_string_at_offset;
  text->get_run_attributes = text_run_attributes;
  text->get_default_attributes = text_default_attributes;
  text->get_n_selections = text_n_selections;
  text->get_selection = text_get_selection;
  text->add_selection = text_add_selection;
  text->set_selection = text_set_selection;
  text->remove_selection = text_remove_selection;
}

}  // namespace accessible::atk
