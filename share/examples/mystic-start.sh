#!/bin/sh
# Starts Quillboard for Mystic (menu command (DD) Exec External Program, data
# "/mystic/doors/quillboard/start.sh %N"): Mystic gives the node number as
# the first argument and writes the drop files in /mystic/temp<node>/ (look
# there for the names and the case it writes; door.sys works too). Copy this
# script to the door directory as start.sh, make it executable (chmod 755)
# and set the two paths.
DOOR_DIR=/mystic/doors/quillboard
NODE_DIR=/mystic/temp$1
cd "$DOOR_DIR" || exit 1
exec quilbord "$NODE_DIR/door32.sys"
