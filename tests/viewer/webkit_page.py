# Opens a page in WebKitGTK (Debian's gir1.2-webkit2-4.1) and prints, every 250 ms, what it shows
# as one JSON line: the countdown's digits, the title and the connection's status. Run under a
# virtual X display by other_browsers.mjs:  python3 webkit_page.py <url>
import json
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

READ = """JSON.stringify({digits: document.getElementById('timer-display').textContent,
title: document.getElementById('timer-title').textContent,
status: document.getElementById('status-text').textContent})"""

window = Gtk.Window()
view = WebKit2.WebView()
window.add(view)
window.set_default_size(1280, 720)
window.show_all()


def shown(source, result):
    try:
        value = source.evaluate_javascript_finish(result)
        print(value.to_string(), flush=True)
    except GLib.Error as error:
        print(json.dumps({"error": error.message}), flush=True)


def read():
    view.evaluate_javascript(READ, -1, None, None, None, shown)
    return True


view.load_uri(sys.argv[1])
GLib.timeout_add(250, read)
window.connect("destroy", Gtk.main_quit)
Gtk.main()
