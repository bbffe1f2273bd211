#!/usr/bin/python3
"""The GTK 3 peer of the converter window for bench/run-key-latency: an entry
and a result label doing the same conversion as bench/window.tcl, under the
same title. Once its window is drawn it prints where the result label is
in it ("X Y W H"), the rectangle that the key-to-result probe watches.
Usage: gtk_peer.py
"""
import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def result_text(text):
    try:
        value = float(text.strip()) * 0.0254
    except ValueError:
        return "—"
    return f"{value:.6f}".rstrip("0").rstrip(".")


window = Gtk.Window(title="mil / mm 单位转换工具")
window.set_default_size(520, 330)
window.connect("destroy", Gtk.main_quit)
grid = Gtk.Grid(column_spacing=8, margin=24)
entry = Gtk.Entry(width_chars=18)
result = Gtk.Label(label="—", xalign=0, width_chars=24)
grid.attach(Gtk.Label(label="输入 mil："), 0, 0, 1, 1)
grid.attach(entry, 1, 0, 1, 1)
grid.attach(Gtk.Label(label="="), 2, 0, 1, 1)
grid.attach(result, 3, 0, 1, 1)
window.add(grid)
entry.connect("changed", lambda _: result.set_text(result_text(entry.get_text())))


def tell_where():
    x, y = result.translate_coordinates(window, 0, 0)
    allocation = result.get_allocation()
    print(x, y, allocation.width, allocation.height, flush=True)
    return False


window.connect("map-event", lambda *_: GLib.timeout_add(200, tell_where) and False)
window.show_all()
Gtk.main()
