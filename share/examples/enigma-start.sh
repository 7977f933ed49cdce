#!/bin/sh
# Starts Quillboard for ENiGMA½ (menu module abracadabra, dropFileType DOOR32,
# io: stdio, args: ["{dropFilePath}"]): ENiGMA½ gives the drop file's path as
# the first argument. Copy this script to the door directory as start.sh,
# make it executable (chmod 755) and set DOOR_DIR to that directory.
DOOR_DIR=/srv/bbs/doors/quillboard
cd "$DOOR_DIR" || exit 1
exec quilbord "$1"
