#!/bin/sh
echo "deskhost: the terminal is not built yet (the frame program lands with its own change)."
exit 0
