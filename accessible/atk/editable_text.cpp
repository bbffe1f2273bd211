// Editable text: an entry's insert and delete, in characters, checked by
// the model (an offset out of range deletes nothing).
#include "accessible/atk/node.hpp"

#include <string>

namespace accessible::atk {

namespace {

template <class Edit>
void edit(AtkEditableText* text, Edit change) {
  const Element* entry = element_of(text, Role::entry);
  if (!entry) return;
  Model& model = *model_of(text);
  guarded([&] { return change(model, *entry); }, false);
}

void editable_set_contents(AtkEditableText* text, const gchar* string) {
  edit(text, [&](Model& model, const Element& entry) { return model.set_text(entry, tcl::Obj(string ? string : "")); });
}

void editable_insert(AtkEditableText* text, const gchar* string, gint length, gint* position) {
  if (!string || !position) return;
  edit(text, [&](Model& model, const Element& entry) {
    // `length` counts bytes, as ATK says; never past the string, nor into
    // a character.
    std::string inserted(string);
    if (length >= 0 && static_cast<std::size_t>(length) < inserted.size()) {
      const gchar* cut = g_utf8_find_prev_char(string, string + length + 1);
      inserted.resize(cut ? static_cast<std::size_t>(cut - string) : 0);
    }
    const int at = *position < 0 || *position > model.length(entry) ? model.length(entry) : *position;
    if (!model.insert_text(entry, at, tcl::Obj(inserted))) return false;
    *position = at + static_cast<int>(g_utf8_strlen(inserted.c_str(), -1));
    return true;
  });
}

void editable_delete(AtkEditableText* text, gint start, gint end) {
  edit(text, [&](Model& model, const Element& entry) { return model.delete_text(entry, start, end); });
}

}  // namespace

void editable_text_init(gpointer iface, gpointer) {
  auto* editable = static_cast<AtkEditableTextIface*>(iface);
  editable->set_text_contents = editable_set_contents;
  editable->insert_text = editable_insert;
  editable->delete_text = editable_delete;
}

}  // namespace accessible::atk
