#!/bin/sh
# Starts Quillboard for Magicka (a doors.ini section with
# "Command = /srv/bbs/doors/quillboard/start.sh" and "Stdio = true"): Magicka
# gives the node number as the first argument. With "Stdio = false" (socket
# inheritance, telnet callers only) name door32.sys below instead of door.sys.
# Copy this script to the door directory as start.sh, make it executable
# (chmod 755) and set the paths below.
# The BBS may not have quilbord on its PATH: the full path (the package's;
# /usr/local/bin/quilbord after cmake --install).
QUILBORD=/usr/bin/quilbord
DOOR_DIR=/srv/bbs/doors/quillboard
NODE_DIR=/path/to/magicka/node$1
cd "$DOOR_DIR" || exit 1
exec "$QUILBORD" "$NODE_DIR/door.sys"
