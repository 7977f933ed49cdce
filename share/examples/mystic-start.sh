#!/bin/sh
# Starts Quillboard for Mystic (menu command (DD) Exec External Program, data
# "/mystic/doors/quillboard/start.sh %N"): Mystic gives the node number as
# the first argument and writes the drop files in /mystic/temp<node>/ (look
# there for the names and the case it writes; door.sys works too). Copy this
# script to the door directory as start.sh, make it executable (chmod 755)
# and set the paths below.
# The BBS may not have quilbord on its PATH: the full path (the package's;
# /usr/local/bin/quilbord after cmake --install).
QUILBORD=/usr/bin/quilbord
DOOR_DIR=/mystic/doors/quillboard
NODE_DIR=/mystic/temp$1
cd "$DOOR_DIR" || exit 1
exec "$QUILBORD" "$NODE_DIR/door32.sys"
