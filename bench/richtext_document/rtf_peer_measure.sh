#!/bin/sh
# Measures the RTF reader and writer against LibreOffice on documents the tests do not hold
# (for instance LibreOffice's own templates): LibreOffice writes each document as RTF; the
# program reads it, writes its plain text and writes it back as RTF; LibreOffice then shows
# the text and prints the pages of its RTF and of ours. For each file it says whether our
# plain text is LibreOffice's, how much of LibreOffice's text survives our round trip and
# whether the page counts agree, and it sums these up at the end.
#
#   rtf_peer_measure.sh TOOL OUT DOCUMENT...
#
# TOOL is the build's bench/richtext_document/richtext_rtf_to_text, OUT a folder to work in.
set -eu
if [ $# -lt 3 ]; then
    echo "usage: $0 TOOL OUT DOCUMENT..." >&2
    exit 2
fi
tool=$1
out=$2
shift 2
mkdir -p "$out/src" "$out/rtf" "$out/ours" "$out/txt" "$out/pdf"
profile="file://$(cd "$out" && pwd)/profile"
office() { soffice -env:UserInstallation="$profile" --headless "$@" >/dev/null 2>&1; }

# Each document under a name of its own, as the peer's RTF.
n=0
for doc in "$@"; do
    n=$((n + 1))
    base=$(basename "$doc")
    cp "$doc" "$out/src/$(printf '%03d' $n)_${base%.*}.${base##*.}"
done
office --convert-to rtf --outdir "$out/rtf" "$out"/src/*

for rtf in "$out"/rtf/*.rtf; do
    name=$(basename "$rtf" .rtf)
    "$tool" "$rtf" "$out/ours/$name.txt" || true
    "$tool" "$rtf" "$out/ours/${name}_ours.rtf" || true
done
office --convert-to "txt:Text (encoded):UTF8" --outdir "$out/txt" "$out"/rtf/*.rtf "$out"/ours/*.rtf
office --convert-to pdf --outdir "$out/pdf" "$out"/rtf/*.rtf "$out"/ours/*.rtf

python3 - "$out" <<'EOF'
import difflib, os, re, subprocess, sys

out = sys.argv[1]

def lines(path):
    try:
        text = open(path, encoding="utf-8-sig", errors="replace").read()
    except OSError:
        return None
    rows = [l.rstrip("\r") for l in text.split("\n")]
    while rows and rows[-1] == "":
        rows.pop()
    return rows

LABEL = re.compile(r"^[ \t]*(\S{1,6})[ \t]+(.*)$")

def comparable(rows):
    # A list label before its text: the blanks before it and the gap after it are one blank.
    result = []
    for row in rows:
        m = LABEL.match(row)
        if m and (row[:1] in " \t" or "\t" in row[: len(row) - len(m.group(2))]) and (
            m.group(1)[-1] in ".)" or m.group(1) in ("\u2022", "\u25e6", "-")):
            row = m.group(1) + (" " + m.group(2) if m.group(2) else "")
        result.append(row.strip() if not row.strip() else row)
    return result

def pages(path):
    try:
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
    except OSError:
        return -1
    m = re.search(r"Pages:\s+(\d+)", info)
    return int(m.group(1)) if m else -1

names = sorted(f[:-4] for f in os.listdir(os.path.join(out, "rtf")) if f.endswith(".rtf"))
equal = kept = same = 0
for name in names:
    office = lines(os.path.join(out, "txt", name + ".txt"))
    ours = lines(os.path.join(out, "ours", name + ".txt"))
    back = lines(os.path.join(out, "txt", name + "_ours.txt"))
    is_equal = office is not None and ours is not None and comparable(ours) == comparable(office)
    ratio = 0.0
    if office is not None and back is not None:
        ratio = difflib.SequenceMatcher(None, "\n".join(office), "\n".join(back), False).ratio()
    p1 = pages(os.path.join(out, "pdf", name + ".pdf"))
    p2 = pages(os.path.join(out, "pdf", name + "_ours.pdf"))
    equal += is_equal
    kept += ratio >= 0.995
    same += p1 == p2 and p1 > 0
    print(f"{name}: text {'equal' if is_equal else 'differs'}, round trip {ratio:.2%}, "
          f"pages {p1}/{p2}")
print(f"{len(names)} files: plain text equal {equal}, round trip >= 99.5% {kept}, "
      f"page counts equal {same}")
EOF
