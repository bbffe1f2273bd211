// What the window's layout must be at a scale factor, read from its
// widgets: the design's 520 x 330 and every distance of the design times the
// factor, the fonts given, and nothing but an overlong result cut off. Shared
// by the test of the window at one display scale (scaled_layout_test) and
// the test of a scale that changes while it runs (scale_change_test).
#pragma once

#include "tcl/tcl.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace layout {

struct Box {
  std::string path;
  int x, y, width, height;  // relative to the window
  bool overlaps(const Box& other) const {
    return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
           other.y < y + height;
  }
  bool inside(const Box& outer) const {
    return x >= outer.x && y >= outer.y && x + width <= outer.x + outer.width &&
           y + height <= outer.y + outer.height;
  }
};

class Reader {
 public:
  explicit Reader(tcl::Interp& tk) : tk(tk) {}

  int winfo(const char* what, const std::string& path) {
    return std::stoi(tk.call({"winfo", what, path}).utf8());
  }
  Box box(const std::string& path) {
    return {path, winfo("rootx", path) - winfo("rootx", "."),
            winfo("rooty", path) - winfo("rooty", "."), winfo("width", path),
            winfo("height", path)};
  }
  std::vector<std::string> words(std::initializer_list<tcl::Obj> command) {
    tcl::Obj list = tk.call(command);
    int count = 0;
    Tcl_Obj** items = nullptr;
    Tcl_ListObjGetElements(nullptr, list.get(), &count, &items);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) result.push_back(tcl::Obj(items[i]).utf8());
    return result;
  }
  // Every widget of the window but the root, depth first.
  std::vector<std::string> widgets(const std::string& parent = ".") {
    std::vector<std::string> all;
    for (const std::string& child : words({"winfo", "children", parent})) {
      all.push_back(child);
      for (const std::string& grandchild : widgets(child)) all.push_back(grandchild);
    }
    return all;
  }

  // The window and its distances are the design's times `factor`; the
  // label's and result's fonts are `label_font` and `result_font`.
  void expect_scaled(double factor, const std::string& label_font, const std::string& result_font) {
    auto scaled = [factor](int pixels) { return static_cast<int>(std::lround(pixels * factor)); };
    const int width = scaled(520), height = scaled(330);
    EXPECT_EQ(winfo("width", "."), width);
    EXPECT_EQ(winfo("height", "."), height);
    EXPECT_EQ(box(".title").y, scaled(16));
    for (const char* card : {".card1", ".card2"}) {
      EXPECT_EQ(box(card).x, scaled(24)) << card;
      EXPECT_EQ(box(card).width, width - 2 * scaled(24)) << card;
    }
    const Box footer = box(".footer");
    EXPECT_EQ(footer.x + footer.width, width - scaled(10));
    EXPECT_EQ(footer.y + footer.height, height - scaled(8));
    EXPECT_EQ(tk.call({"ttk::style", "lookup", "Card.TFrame", "-borderwidth"}).utf8(),
              std::to_string(scaled(1)));
    EXPECT_EQ(tk.call({"ttk::style", "lookup", "TLabel", "-font"}).utf8(), label_font);
    EXPECT_EQ(tk.call({".card1.result", "cget", "-font"}).utf8(), result_font);
  }

  // Every mapped widget at least as large as it asks to be and inside the
  // window, a card's cells inside their card, the footer clear of the
  // packed rows.
  void expect_nothing_cut_off() {
    const Box window = box(".");
    for (const std::string& path : widgets()) {
      if (!winfo("ismapped", path)) continue;
      const Box b = box(path);
      EXPECT_GE(b.width, winfo("reqwidth", path)) << path << " is narrower than it asks";
      EXPECT_GE(b.height, winfo("reqheight", path)) << path << " is lower than it asks";
      EXPECT_TRUE(b.inside(window)) << path << " reaches out of the window";
    }
    for (const std::string card : {".card1", ".card2"}) {
      for (const std::string& cell : words({"winfo", "children", card}))
        EXPECT_TRUE(box(cell).inside(box(card))) << cell << " reaches out of its card";
    }
    const Box footer = box(".footer");
    for (const std::string& row : words({"pack", "slaves", "."}))
      EXPECT_FALSE(footer.overlaps(box(row))) << "the footer covers " << row;
  }

 private:
  tcl::Interp& tk;
};

}  // namespace layout
