#!/usr/bin/python3
"""A GTK 3 window beside milmm: a prompt labelling an entry, and a button,
as milmm's mil card has them, for a screen reader to be tried on both.
  gtk_peer.py TITLE
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

window = Gtk.Window(title=sys.argv[1])
box = Gtk.Box(spacing=8)
prompt = Gtk.Label(label="输入 mil：")
entry = Gtk.Entry()
prompt.set_mnemonic_widget(entry)
button = Gtk.Button(label="清空")
button.connect("clicked", lambda _: entry.set_text(""))
for widget in (prompt, entry, button):
    box.pack_start(widget, False, False, 0)
window.add(box)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
