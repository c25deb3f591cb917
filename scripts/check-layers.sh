#!/usr/bin/env bash
# Checks that every #include and every target_link_libraries runs with the layering of the system
# and the platform's module order (scripts/check_layers.py says which); prints each offending line
# with its reason and exits 1 when there is one.
exec python3 "$(dirname "$0")/check_layers.py" "$@"
