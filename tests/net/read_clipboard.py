#!/usr/bin/python3
"""Prints the text on the X clipboard of $DISPLAY as JSON (null when there is
none), through GTK; exits 77 when GTK's Python bindings are missing."""
import json
import sys

try:
    import gi

    # Both pinned: with GTK 4's bindings installed too, an unpinned Gdk
    # loads 4.0 and GTK 3 then refuses to load beside it.
    gi.require_version("Gdk", "3.0")
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gdk, Gtk
except (ImportError, ValueError):
    sys.exit(77)

if not Gtk.init_check()[0]:
    sys.exit(77)
print(json.dumps(Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text()))
