#!/usr/bin/env bash
# Writes a settings file for the reader on the textbase whose index
# configuration is CFG, with the highlighted copy in the private folder
# PRIVATE (created, mode 0700):
#
#   scripts/reader-settings.sh SETTINGS CFG PRIVATE
set -euo pipefail
settings="$1" cfg="$2"
mkdir -p "$3" && private="$(realpath "$3")"
mkdir -p "$private" && chmod 700 "$private"
mkdir -p "$(dirname "$settings")"
cat > "$settings" <<INI
[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELT\\KORU98]
ConfigFile=$cfg
documentfile=$private/document.html
documentURL=file://$private/document.html

[Files]
Special Tags=$(dirname "$cfg")/special-tags.ini

[HIGHLIGHT]
Start=<span class="koru-hit" style="background:#ffe066">
End=</span>
Anchor=<a name="HLN%d"></a>
INI
