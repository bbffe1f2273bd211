#include "window/app.hpp"

#include "conversion/conversion.hpp"
#include "window/scale.hpp"
#include "startup/tk_startup.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// One of the design's fonts: a family, its size in points, a weight or none.
struct DesignFont {
  const char* family;
  int points;
  const char* weight = nullptr;
};

namespace {

using tcl::Obj;

// The window's colours and font families, in one place.
namespace colour {
constexpr const char* BACKGROUND = "#f5f6f8";  // the root, every label, the footer
constexpr const char* CARD = "#ffffff";
constexpr const char* FIELD = "#ffffff";  // an entry's, as the theme draws it
constexpr const char* FIELD_TEXT = "#000000";
constexpr const char* TEXT = "#333333";
constexpr const char* RESULT = "#1a6fb5";
constexpr const char* HINT = "#888888";
constexpr const char* FOOTER = "#aaaaaa";
}  // namespace colour
constexpr const char* UI_FONT = "Microsoft YaHei UI";
constexpr const char* NUMBER_FONT = "Consolas";
// What a reader says for a result's placeholder, which it would skip as
// punctuation: "no result".
constexpr const char* NO_RESULT_SPOKEN = "无结果";


// The result text for an entry's text, given the conversion to apply.
template <class Convert>
std::string converted_text(const Obj& text, Convert convert) {
  const std::optional<double> value = conversion::parse(text.utf8());
  return value ? conversion::fmt(convert(*value)) : std::string(conversion::PLACEHOLDER);
}

// The window's size in the design's pixels (a 96-DPI display).
constexpr scale::Size DESIGN{520, 330};

// The design's distances, in pixels of a 96-DPI display.
namespace space {
constexpr int TITLE_ABOVE = 16, TITLE_BELOW = 12;
constexpr int CARD_BORDER = 1, CARD_PADDING = 14, CARD_SIDES = 24, CARD_APART = 6;
constexpr int ENTRY_SIDES = 8, RESULT_LEFT = 4;
constexpr int BUTTONS_APART = 14, BUTTON_SIDES = 8;
constexpr int FOOTER_RIGHT = 10, FOOTER_BOTTOM = 8;
}  // namespace space

constexpr DesignFont LABEL_FONT{UI_FONT, 11}, BUTTON_FONT{UI_FONT, 10};
constexpr DesignFont TITLE_FONT{UI_FONT, 14, "bold"}, SMALL_FONT{UI_FONT, 9};
constexpr DesignFont ENTRY_FONT{NUMBER_FONT, 12}, RESULT_FONT{NUMBER_FONT, 13, "bold"};
constexpr const char* CARDS[] = {".card1", ".card2"};

}  // namespace

tcl::Interp App::_start_tk() {
  constexpr const char* name = "milmm";
  if (!tk_startup::on()) return tcl::Interp(name);
  try {
    return tcl::Interp(name, tk_startup::init);
  } catch (const tcl::Error& e) {
    if (!tk_startup::mismatched() || tk_startup::strict()) throw;
    // The faster start does not fit this Tk: the ordinary one does, with
    // none of the cuts.
    std::fprintf(stderr, "milmm: %s; starting Tk without the shortcuts\n", e.what());
  }
  tk_startup::off();
  return tcl::Interp(name);
}

App::App()
    : interp(_start_tk()),
      xft_dpi(scale::display_dpi(interp)),
      scale_factor(scale::factor_for(xft_dpi, DESIGN, scale::work_area(interp))),
      font_dpi(scale_factor < scale::factor_for_dpi(xft_dpi) ? 96 * scale_factor : xft_dpi) {
  _match_tk_scaling();
  interp.call({"wm", "title", ".", "mil / mm 单位转换工具"});
  interp.call({"wm", "geometry", ".", _geometry()});
  interp.call({"wm", "resizable", ".", 0, 0});
  interp.call({".", "configure", "-background", colour::BACKGROUND});
  _build_style();
  _build_ui();
  _build_accessible();
  dpi_watch.emplace(interp, [this](double dpi) { follow_dpi(dpi); });
}

void App::_match_tk_scaling() {
  // Pixel sizes are Tk's to convert into points for Xft, which draws them
  // at its own resolution, the one it read at start: the same one, then.
  if (std::lround(font_dpi) != std::lround(xft_dpi))
    interp.call({"tk", "scaling", Obj(Tcl_NewDoubleObj(xft_dpi / 72))});
}

Obj App::_geometry() const {
  return std::to_string(px(DESIGN.width)) + "x" + std::to_string(px(DESIGN.height));
}

void App::follow_dpi(double dpi) {
  const double factor = scale::factor_for(dpi, DESIGN, scale::work_area(interp));
  if (factor == scale_factor) return;
  scale_factor = factor;
  // As at start: the fonts at the resolution, or with the window where the
  // work area allowed less.
  font_dpi = factor < scale::factor_for_dpi(dpi) ? 96 * factor : dpi;
  _match_tk_scaling();
  _apply_scale();
  ++scale_changes;
}

// Every setting that the scale changes, given anew at the current one. What
// the entries hold, their selections and the focus are left as they are.
void App::_apply_scale() {
  const std::vector<std::vector<Obj>> settings = {
      {"ttk::style", "configure", "TLabel", "-font", font(LABEL_FONT)},
      {"ttk::style", "configure", "TButton", "-font", font(BUTTON_FONT)},
      {"ttk::style", "configure", "Card.TFrame", "-borderwidth", px(space::CARD_BORDER)},
      {".title", "configure", "-font", font(TITLE_FONT)},
      {"pack", "configure", ".title", "-pady", Obj::list({px(space::TITLE_ABOVE), px(space::TITLE_BELOW)})},
      {"pack", "configure", ".btns", "-pady", px(space::BUTTONS_APART)},
      {"pack", "configure", ".btns.clear", "-padx", px(space::BUTTON_SIDES)},
      {".tip", "configure", "-font", font(SMALL_FONT)},
      {".footer", "configure", "-font", font(SMALL_FONT)},
      {"place", "configure", ".footer", "-x", px(-space::FOOTER_RIGHT), "-y", px(-space::FOOTER_BOTTOM)},
  };
  for (const auto& words : settings) interp.call(words);
  for (const std::string card : CARDS) {
    const std::vector<std::vector<Obj>> card_settings = {
        {card, "configure", "-padding", px(space::CARD_PADDING)},
        {"pack", "configure", card, "-padx", px(space::CARD_SIDES), "-pady", px(space::CARD_APART)},
        {card + ".entry", "configure", "-font", font(ENTRY_FONT)},
        {"grid", "configure", card + ".entry", "-padx", px(space::ENTRY_SIDES)},
        {card + ".result", "configure", "-font", font(RESULT_FONT)},
        {"grid", "configure", card + ".result", "-padx", Obj::list({px(space::RESULT_LEFT), 0})},
    };
    for (const auto& words : card_settings) interp.call(words);
  }
  interp.call({"wm", "geometry", ".", _geometry()});
}

void App::run() { interp.main_loop(); }

int App::px(int pixels) const { return scale::scaled(pixels, scale_factor); }

Obj App::font(const DesignFont& design) const {
  // In points where Xft's own resolution is the one wanted, else in pixels.
  // To the nearest dot per inch: a server's resolution comes from its size
  // in whole millimetres, 95.9 for 96.
  const int size = std::lround(font_dpi) == std::lround(xft_dpi)
                       ? design.points
                       : -static_cast<int>(std::lround(design.points * font_dpi / 72));
  return design.weight ? Obj::list({design.family, size, design.weight}) : Obj::list({design.family, size});
}

// Tk gives a new entry or classic label its class's default font first,
// then the one it is created with, so the default is opened only to be
// dropped: fontconfig's match and sort for it, its face loaded, a third of
// the window's font work. The option database, which Tk reads before that
// default, names the widget's own font, and Tk opens only that one. The
// pattern names the widget's path alone; the widget ends as it would have.
void App::_font_before_default(const std::string& path, const Obj& font) {
  interp.call({"option", "add", "*" + path.substr(1) + ".font", font});
}

void App::_build_style() {
  interp.call({"ttk::style", "theme", "use", "clam"});
  const struct {
    const char* style;
    std::vector<Obj> settings;
  } styles[] = {
      {"TLabel", {"-background", colour::BACKGROUND, "-foreground", colour::TEXT, "-font", font(LABEL_FONT)}},
      {"TButton", {"-font", font(BUTTON_FONT)}},
      // The theme's own entry colours, named so that a screen reader can
      // be told them.
      {"TEntry", {"-fieldbackground", colour::FIELD, "-foreground", colour::FIELD_TEXT}},
      {"Card.TFrame", {"-background", colour::CARD, "-relief", "solid", "-borderwidth", px(space::CARD_BORDER)}},
  };
  for (const auto& [style, settings] : styles) {
    std::vector<Obj> words{"ttk::style", "configure", style};
    words.insert(words.end(), settings.begin(), settings.end());
    interp.call(words);
  }
}

void App::_build_ui() {
  tcl::Widget(interp, "ttk::label", ".title",
              {"-text", "mil ⇄ mm 英制 / 公制转换", "-font", font(TITLE_FONT)})
      .pack({"-pady", Obj::list({px(space::TITLE_ABOVE), px(space::TITLE_BELOW)})});

  _build_card(".card1", "输入 mil：", "mil_var", "mm", mil_var, mil_entry, mil_result);
  _build_card(".card2", "输入 mm：", "mm_var", "mil", mm_var, mm_entry, mm_result);

  clear_command.emplace(interp, "::milmm::clear", [this] { clear(); });
  tcl::Widget(interp, "ttk::frame", ".btns", {}).pack({"-pady", px(space::BUTTONS_APART)});
  tcl::Widget(interp, "ttk::button", ".btns.clear", {"-text", "清空", "-command", "::milmm::clear"})
      .pack({"-side", "left", "-padx", px(space::BUTTON_SIDES)});

  tcl::Widget(interp, "ttk::label", ".tip",
              {"-text", "换算关系：1 mil = 0.0254 mm（1 mil = 1/1000 英寸）", "-foreground",
               colour::HINT, "-font", font(SMALL_FONT)})
      .pack();

  const Obj footer_font = font(SMALL_FONT);
  _font_before_default(".footer", footer_font);
  tcl::Widget(interp, "label", ".footer",
              {"-text", "milmm换算站 example.com", "-background", colour::BACKGROUND,
               "-foreground", colour::FOOTER, "-font", footer_font})
      .place({"-relx", "1.0", "-rely", "1.0", "-x", px(-space::FOOTER_RIGHT), "-y", px(-space::FOOTER_BOTTOM), "-anchor", "se"});

  // The first key typed goes to the mil entry, as in any dialog whose
  // first field waits for input: Tk itself starts with no widget focused,
  // and keys typed before a click or a Tab would be lost.
  interp.call({"focus", mil_entry.path()});

  // Last, so that neither the empty initial values nor anything during
  // construction runs a conversion.
  mil_trace.emplace(interp, mil_var.name(), [this] { convert_mil(); });
  mm_trace.emplace(interp, mm_var.name(), [this] { convert_mm(); });
}

void App::_build_card(const char* card, const char* prompt, const char* var_name,
                      const char* unit, tcl::Var& var, tcl::Widget& entry, tcl::Widget& result) {
  const std::string path = card;
  tcl::Widget(interp, "ttk::frame", path, {"-style", "Card.TFrame", "-padding", px(space::CARD_PADDING)})
      .pack({"-fill", "x", "-padx", px(space::CARD_SIDES), "-pady", px(space::CARD_APART)});

  tcl::Widget(interp, "ttk::label", path + ".prompt", {"-text", prompt})
      .grid({"-row", 0, "-column", 0, "-sticky", "w"});
  var = tcl::Var(interp, var_name, "");
  const Obj entry_font = font(ENTRY_FONT);
  _font_before_default(path + ".entry", entry_font);
  entry = tcl::Widget(interp, "ttk::entry", path + ".entry",
                      {"-textvariable", var_name, "-width", 18, "-font", entry_font});
  entry.grid({"-row", 0, "-column", 1, "-padx", px(space::ENTRY_SIDES)});
  tcl::Widget(interp, "ttk::label", path + ".equals", {"-text", "= "}).grid({"-row", 0, "-column", 2});
  result = tcl::Widget(interp, "ttk::label", path + ".result",
                       {"-text", conversion::PLACEHOLDER, "-font", font(RESULT_FONT),
                        "-foreground", colour::RESULT});
  result.grid({"-row", 0, "-column", 3, "-padx", Obj::list({px(space::RESULT_LEFT), 0})});
  tcl::Widget(interp, "ttk::label", path + ".unit", {"-text", unit}).grid({"-row", 0, "-column", 4});
}

// What a screen reader hears of the window: every label that shows text, the
// two entries named by their prompts, the results that follow them, and the
// button. The root window is the application's window, named by its title.
std::vector<accessible::Element> App::_accessible_elements() {
  using accessible::Element;
  using accessible::Role;
  std::vector<Element> elements = {{.role = Role::text, .path = ".title"}};
  for (const char* card : {".card1", ".card2"}) {
    const std::string path = card;
    elements.insert(elements.end(), {
        {.role = Role::text, .path = path + ".prompt"},
        {.role = Role::entry, .path = path + ".entry", .prompt = path + ".prompt", .result = path + ".result"},
        {.role = Role::text, .path = path + ".equals"},
        {.role = Role::result, .path = path + ".result", .unit = path + ".unit",
         .placeholder = std::string(conversion::PLACEHOLDER), .placeholder_spoken = NO_RESULT_SPOKEN},
        {.role = Role::text, .path = path + ".unit"},
    });
  }
  elements.insert(elements.end(), {
      {.role = Role::button, .path = ".btns.clear"},
      {.role = Role::text, .path = ".tip"},
      {.role = Role::text, .path = ".footer"},
  });
  return elements;
}

void App::_build_accessible() { accessibility = accessible::connect(interp, _accessible_elements()); }

void App::announce(const tcl::Widget& widget) {
  if (accessibility) accessibility->text_changed(widget.path());
}

void App::convert_mil() {
  mil_result.configure("-text", converted_text(mil_var.get(), [](double mil) {
                         return mil * conversion::MIL_TO_MM;
                       }));
  announce(mil_entry);
  announce(mil_result);
}

void App::convert_mm() {
  mm_result.configure("-text", converted_text(mm_var.get(), [](double mm) {
                        return mm / conversion::MIL_TO_MM;
                      }));
  announce(mm_entry);
  announce(mm_result);
}

void App::clear() {
  mil_var.set("");
  mm_var.set("");
  mil_result.configure("-text", conversion::PLACEHOLDER);
  mm_result.configure("-text", conversion::PLACEHOLDER);
  announce(mil_result);
  announce(mm_result);
}
