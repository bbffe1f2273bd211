# An empty Tk window: the start-up floor that any Tk program pays.
# Usage: wish8.6 bench/empty.tcl
