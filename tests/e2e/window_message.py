#!/usr/bin/env python3
# Sends an X window the client messages a user's action sends through the desktop: the close
# request of a window manager's close button (WM_DELETE_WINDOW), or a change of the window's
# state (_NET_WM_STATE: maximised, full screen) asked of the window manager the way a task bar
# or a pager asks for it. Most test displays have no window manager, so a close is sent here.
# Usage, with DISPLAY set (WINDOW_ID hex or decimal):
#   window_message.py close WINDOW_ID
#   window_message.py state WINDOW_ID add|remove STATE [STATE]   (STATE: MAXIMIZED_VERT, FULLSCREEN, ...)
import ctypes
import ctypes.util
import sys

CLIENT_MESSAGE = 33
NO_EVENT_MASK = 0
# What a window manager listens to on the root window for requests of other clients.
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
SUBSTRUCTURE_REDIRECT_MASK = 1 << 20
STATE_ACTIONS = {'remove': 0, 'add': 1}
# The request's source: a pager or a task bar, which stands for the user.
SOURCE_USER = 2
USAGE = ('usage: window_message.py close WINDOW_ID\n'
         '       window_message.py state WINDOW_ID add|remove STATE [STATE]')


class ClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ('type', ctypes.c_int),
        ('serial', ctypes.c_ulong),
        ('send_event', ctypes.c_int),
        ('display', ctypes.c_void_p),
        ('window', ctypes.c_ulong),
        ('message_type', ctypes.c_ulong),
        ('format', ctypes.c_int),
        ('data', ctypes.c_long * 5),
    ]


class Event(ctypes.Union):
    # XEvent is a union padded to 24 longs; XSendEvent reads that much.
    _fields_ = [('client', ClientMessageEvent), ('pad', ctypes.c_long * 24)]


def load_xlib():
    x11 = ctypes.CDLL(ctypes.util.find_library('X11') or 'libX11.so.6')
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(Event)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


# The message and where it goes: (event, destination window, event mask).
def close_request(x11, display, window, _args):
    event = Event()
    event.client.message_type = x11.XInternAtom(display, b'WM_PROTOCOLS', 0)
    event.client.data[0] = x11.XInternAtom(display, b'WM_DELETE_WINDOW', 0)
    event.client.data[1] = 0  # CurrentTime
    return event, window, NO_EVENT_MASK


def state_request(x11, display, _window, args):
    if len(args) not in (2, 3) or args[0] not in STATE_ACTIONS:
        sys.exit(USAGE)
    event = Event()
    event.client.message_type = x11.XInternAtom(display, b'_NET_WM_STATE', 0)
    event.client.data[0] = STATE_ACTIONS[args[0]]
    for at, state in enumerate(args[1:], start=1):
        event.client.data[at] = x11.XInternAtom(display, f'_NET_WM_STATE_{state}'.encode(), 0)
    event.client.data[3] = SOURCE_USER
    root = x11.XDefaultRootWindow(display)
    return event, root, SUBSTRUCTURE_NOTIFY_MASK | SUBSTRUCTURE_REDIRECT_MASK


REQUESTS = {'close': close_request, 'state': state_request}


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in REQUESTS:
        sys.exit(USAGE)
    window = int(sys.argv[2], 0)
    x11 = load_xlib()
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit('cannot open the display')
    event, destination, mask = REQUESTS[sys.argv[1]](x11, display, window, sys.argv[3:])
    event.client.type = CLIENT_MESSAGE
    event.client.window = window
    event.client.format = 32
    sent = x11.XSendEvent(display, destination, 0, mask, ctypes.byref(event))
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)
    if not sent:
        sys.exit('the message could not be sent')


if __name__ == '__main__':
    main()
