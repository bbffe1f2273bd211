#include "window/app.hpp"

#include "conversion/conversion.hpp"
#include "window/scale.hpp"
#include "startup/tk_startup.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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

}  // namespace

tcl::Interp App::_start_tk() {
  constexpr const char* name = "milmm";
  try {
    return tcl::Interp(name, tk_startup::init);
  } catch (const tcl::Error& e) {
    if (!tk_startup::mismatched() || tk_startup::strict()) throw;
    // The faster start does not fit this Tk: the ordinary one does.
    std::fprintf(stderr, "milmm: %s; starting Tk without the shortcuts\n", e.what());
  }
  return tcl::Interp(name);
}

App::App()
    : interp(_start_tk()),
      dpi(scale::display_dpi(interp)),
      scale_factor(scale::factor_for(dpi, DESIGN, scale::work_area(interp))),
      fonts_in_pixels(scale_factor < scale::factor_for_dpi(dpi)) {
  // Pixel sizes are Tk's to convert into points for Xft, which draws them
  // at its own resolution: the same one, then.
  if (fonts_in_pixels) interp.call({"tk", "scaling", Obj(Tcl_NewDoubleObj(dpi / 72))});
  interp.call({"wm", "title", ".", "mil / mm 单位转换工具"});
  interp.call({"wm", "geometry", ".",
               std::to_string(px(DESIGN.width)) + "x" + std::to_string(px(DESIGN.height))});
  interp.call({"wm", "resizable", ".", 0, 0});
  interp.call({".", "configure", "-background", colour::BACKGROUND});
  _build_style();
  _build_ui();
  _build_accessible();
}

void App::run() { interp.main_loop(); }

int App::px(int pixels) const { return scale::scaled(pixels, scale_factor); }

Obj App::font(const char* family, int points, const char* weight) const {
  // A point is 96 / 72 of the design's pixels.
  const int size =
      fonts_in_pixels ? -static_cast<int>(std::lround(points * 96.0 / 72 * scale_factor)) : points;
  return weight ? Obj::list({family, size, weight}) : Obj::list({family, size});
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
      {"TLabel", {"-background", colour::BACKGROUND, "-foreground", colour::TEXT, "-font", font(UI_FONT, 11)}},
      {"TButton", {"-font", font(UI_FONT, 10)}},
      // The theme's own entry colours, named so that a screen reader can
      // be told them.
      {"TEntry", {"-fieldbackground", colour::FIELD, "-foreground", colour::FIELD_TEXT}},
      {"Card.TFrame", {"-background", colour::CARD, "-relief", "solid", "-borderwidth", px(1)}},
  };
  for (const auto& [style, settings] : styles) {
    std::vector<Obj> words{"ttk::style", "configure", style};
    words.insert(words.end(), settings.begin(), settings.end());
    interp.call(words);
  }
}

void App::_build_ui() {
  tcl::Widget(interp, "ttk::label", ".title",
              {"-text", "mil ⇄ mm 英制 / 公制转换", "-font", font(UI_FONT, 14, "bold")})
      .pack({"-pady", Obj::list({px(16), px(12)})});

  _build_card(".card1", "输入 mil：", "mil_var", "mm", mil_var, mil_entry, mil_result);
  _build_card(".card2", "输入 mm：", "mm_var", "mil", mm_var, mm_entry, mm_result);

  clear_command.emplace(interp, "::milmm::clear", [this] { clear(); });
  tcl::Widget(interp, "ttk::frame", ".btns", {}).pack({"-pady", px(14)});
  tcl::Widget(interp, "ttk::button", ".btns.clear", {"-text", "清空", "-command", "::milmm::clear"})
      .pack({"-side", "left", "-padx", px(8)});

  tcl::Widget(interp, "ttk::label", ".tip",
              {"-text", "换算关系：1 mil = 0.0254 mm（1 mil = 1/1000 英寸）", "-foreground",
               colour::HINT, "-font", font(UI_FONT, 9)})
      .pack();

  const Obj footer_font = font(UI_FONT, 9);
  _font_before_default(".footer", footer_font);
  tcl::Widget(interp, "label", ".footer",
              {"-text", "milmm换算站 example.com", "-background", colour::BACKGROUND,
               "-foreground", colour::FOOTER, "-font", footer_font})
      .place({"-relx", "1.0", "-rely", "1.0", "-x", px(-10), "-y", px(-8), "-anchor", "se"});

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
  tcl::Widget(interp, "ttk::frame", path, {"-style", "Card.TFrame", "-padding", px(14)})
      .pack({"-fill", "x", "-padx", px(24), "-pady", px(6)});

  tcl::Widget(interp, "ttk::label", path + ".prompt", {"-text", prompt})
      .grid({"-row", 0, "-column", 0, "-sticky", "w"});
  var = tcl::Var(interp, var_name, "");
  const Obj entry_font = font(NUMBER_FONT, 12);
  _font_before_default(path + ".entry", entry_font);
  entry = tcl::Widget(interp, "ttk::entry", path + ".entry",
                      {"-textvariable", var_name, "-width", 18, "-font", entry_font});
  entry.grid({"-row", 0, "-column", 1, "-padx", px(8)});
  tcl::Widget(interp, "ttk::label", path + ".equals", {"-text", "= "}).grid({"-row", 0, "-column", 2});
  result = tcl::Widget(interp, "ttk::label", path + ".result",
                       {"-text", conversion::PLACEHOLDER, "-font", font(NUMBER_FONT, 13, "bold"),
                        "-foreground", colour::RESULT});
  result.grid({"-row", 0, "-column", 3, "-padx", Obj::list({px(4), 0})});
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
