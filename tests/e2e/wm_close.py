#!/usr/bin/env python3
"""Asks the window titled like argv[1] to close, as a window manager or task
bar does: a WM_DELETE_WINDOW client message (uses $DISPLAY)."""
import sys

from Xlib import X, display, protocol


def find(window, name):
    if window.get_wm_name() == name:
        return window
    for child in window.query_tree().children:
        found = find(child, name)
        if found is not None:
            return found
    return None


def main():
    d = display.Display()
    window = find(d.screen().root, sys.argv[1])
    if window is None:
        sys.exit(f"no window named {sys.argv[1]!r}")
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    d.flush()


if __name__ == "__main__":
    main()
