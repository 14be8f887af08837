#!/usr/bin/env bash
# Draws the emblem (a 123 x 150 colour PNG, its background transparent), the window's icon (32 x 32 PNG whose
# transparency is a one-bit mask), the menu icons of the hicolor theme
# (icons/transformacja-SIZE.png, SIZE x SIZE with smooth transparency) and the Windows
# program's icon (icon.ico: the menu icons of the sizes Windows shows) with ImageMagick.
# The pictures are kept in the repository, so the build does not need this script or
# ImageMagick; run it again only to change them.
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

# The emblem on nothing, so that it stands on the window's own colour on every system
# and theme.
draw_arms none 6 png:- | convert png:- -filter Lanczos -resize 123x150\! -background none -strip PNG32:emblem.png
draw_arms none 10 png:- | convert png:- -filter Lanczos -resize 28x32\! -background none \
    -gravity center -extent 32x32 -channel A -threshold 50% +channel -strip PNG32:icon.png

# The menu icons: the shield at 7/8 of the height wide, centred on a square canvas. The
# outline is drawn wider for the small sizes, so that it survives the reduction.
mkdir -p icons
for size in 16 22 24 32 48 64 128 256; do
    outline=$(( size <= 32 ? 12 : 8 ))
    width=$(( (size * 7 + 4) / 8 ))
    draw_arms none "$outline" png:- | convert png:- -filter Lanczos -resize "${width}x${size}!" \
        -background none -gravity center -extent "${size}x${size}" -strip "PNG32:icons/transformacja-$size.png"
done

# The Windows program's icon, for Explorer, the taskbar and the title bar.
convert icons/transformacja-16.png icons/transformacja-24.png icons/transformacja-32.png \
    icons/transformacja-48.png icons/transformacja-256.png icon.ico
