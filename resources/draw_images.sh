#!/usr/bin/env bash
# Draws the emblem (a 123 x 150 colour JPEG), the application icon (32 x 32 PNG
# whose transparency is a one-bit mask) and the Windows program's icon (icon.ico: the
# same drawing at 16, 32 and 48 pixels, each drawn at its size rather than scaled from
# another) with ImageMagick. The pictures are kept in the
# repository, so the build does not need this script or ImageMagick; run it again only
# to change them.
set -euo pipefail
cd "$(dirname "$0")"

# A shield on a 240 x 280 canvas: flat top, straight sides, curved to a point.
shield="path 'M 12,12 L 228,12 L 228,140 C 228,206 172,246 120,270 C 68,246 12,206 12,140 Z'"
tower="path 'M 78,92 L 78,70 L 94,70 L 94,82 L 110,82 L 110,70 L 130,70 L 130,82 L 146,82 L 146,70 L 162,70 L 162,92 L 154,100 L 154,196 L 86,196 L 86,100 Z'"
gate="path 'M 106,196 L 106,166 C 106,150 134,150 134,166 L 134,196 Z'"
window="rectangle 114,114 126,134"
waves="path 'M 48,200 Q 66,190 84,200 Q 102,210 120,200 Q 138,190 156,200 Q 174,210 192,200 L 192,214 Q 174,224 156,214 Q 138,204 120,214 Q 102,224 84,214 Q 66,204 48,214 Z'"
star() {  # a five-pointed star centred at ($1, $2) with outer radius $3
    python3 -c "
import math,sys
cx,cy,r=map(float,sys.argv[1:])
pts=[]
for i in range(10):
    a=-math.pi/2+i*math.pi/5
    rr=r if i%2==0 else r*0.4
    pts.append('%.1f,%.1f'%(cx+rr*math.cos(a),cy+rr*math.sin(a)))
print('polygon '+' '.join(pts))" "$1" "$2" "$3"
}

draw_arms() {  # $1: background, $2: outline width
    convert -size 240x280 "xc:$1" \
        -fill '#b3122a' -stroke '#2b1d0e' -strokewidth "$2" -draw "$shield" \
        -stroke none -fill '#f2f2f2' -draw "$tower" \
        -fill '#2b1d0e' -draw "$gate" -draw "$window" \
        -fill '#f5c518' -draw "$(star 46 60 20)" -draw "$(star 194 60 20)" \
        -fill '#1f5fb4' -draw "$waves" \
        "$3"
}

draw_arms '#efefef' 6 png:- | convert png:- -filter Lanczos -resize 123x150\! -quality 90 \
    -sampling-factor 1x1 -strip emblem.jpg

# The outline is drawn thicker where the icon is small, so that it stays visible.
draw_icon() {  # $1: size in pixels, $2: outline width on the 240 x 280 canvas, $3: file
    draw_arms none "$2" png:- | convert png:- -filter Lanczos -resize "$(($1 * 7 / 8))x$1"\! -background none \
        -gravity center -extent "$1x$1" -channel A -threshold 50% +channel -strip "PNG32:$3"
}
draw_icon 32 10 icon.png
icon_sizes=$(mktemp -d)
trap 'rm -rf "$icon_sizes"' EXIT
draw_icon 16 14 "$icon_sizes/16.png"
draw_icon 48 8 "$icon_sizes/48.png"
convert "$icon_sizes/16.png" icon.png "$icon_sizes/48.png" icon.ico
