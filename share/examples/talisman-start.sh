#!/bin/sh
# Starts Quillboard for Talisman (a menu item with command = "RUNDOOR" and
# data = "/srv/bbs/doors/quillboard/start.sh"): Talisman gives the node number
# as the first argument and writes door.sys and door32.sys in temp/<node>/.
# Copy this script to the door directory as start.sh, make it executable
# (chmod 755) and set the paths below.
# The BBS may not have quilbord on its PATH: the full path (the package's;
# /usr/local/bin/quilbord after cmake --install).
QUILBORD=/usr/bin/quilbord
DOOR_DIR=/srv/bbs/doors/quillboard
NODE_DIR=/path/to/talisman/temp/$1
cd "$DOOR_DIR" || exit 1
exec "$QUILBORD" "$NODE_DIR/door32.sys"
