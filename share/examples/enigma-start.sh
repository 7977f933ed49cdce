#!/bin/sh
# Starts Quillboard for ENiGMA½ (menu module abracadabra, dropFileType DOOR32,
# io: stdio, args: ["{dropFilePath}"]): ENiGMA½ gives the drop file's path as
# the first argument. Copy this script to the door directory as start.sh,
# make it executable (chmod 755) and set the paths below.
# The BBS may not have quilbord on its PATH: the full path (the package's;
# /usr/local/bin/quilbord after cmake --install).
QUILBORD=/usr/bin/quilbord
DOOR_DIR=/srv/bbs/doors/quillboard
cd "$DOOR_DIR" || exit 1
exec "$QUILBORD" "$1"
