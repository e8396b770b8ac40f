# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the fit benches: `settle FILE LINE ARGUMENTS...` puts into the array `settled` a document's
# orvigif-cli arguments with the settings that a fit chose in their place: the canvas of the GIF FILE it
# wrote, and the dithering, smaller file, clip rate and quality of its line LINE ("Fitted under …").

# The canvas width and height in a GIF's logical screen descriptor.
gifWidth() { od -An -tu2 -j6 -N2 "$1" | tr -d ' '; }
gifHeight() { od -An -tu2 -j8 -N2 "$1" | tr -d ' '; }

settle() {
    local file="$1" line="$2"
    shift 2
    settled=()
    local ratio=""
    while [[ $# -gt 0 ]]; do
        case "$1" in
            --dither|--smaller) shift ;;
            --fps|--quality|--width|--height) shift 2 ;;
            --ratio) ratio=1; settled+=("$1"); shift ;;
            *) settled+=("$1"); shift ;;
        esac
    done
    # A ratio gives the height; with --height it would be unlocked.
    settled+=(--width "$(gifWidth "$file")")
    [[ -z "$ratio" ]] && settled+=(--height "$(gifHeight "$file")")
    [[ "$line" == *"dithering on"* ]] && settled+=(--dither)
    [[ "$line" == *"smaller file on"* ]] && settled+=(--smaller)
    local fps quality
    fps=$(sed -n 's/.*clips at \([0-9]*\) fps.*/\1/p' <<<"$line")
    [[ -n "$fps" ]] && settled+=(--fps "$fps")
    quality=$(sed -n 's/.*quality \([A-Za-z]*\).*/\1/p' <<<"$line" | tr 'A-Z' 'a-z')
    [[ -n "$quality" ]] && settled+=(--quality "$quality")
    return 0
}
