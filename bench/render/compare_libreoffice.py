#!/usr/bin/env python3
"""Renders every RTF file of a corpus with `velmora render` and with LibreOffice and compares
page counts, the text pdftotext reads back, the pages as pictures at 50 dpi (the share of ink
pixels that coincide within 1 px) and the time of each, and lists the slowest page images.

Usage: bench/render/compare_libreoffice.py [--corpus DIR | --long-report] [--velmora PATH] [--work DIR]
                                           [--only NAME]
"""
import argparse
import difflib
import glob
import os
import re
import shutil
import subprocess
import sys
import time
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))


def ensure_libreoffice():
    if shutil.which("soffice"):
        return
    print("soffice missing: installing libreoffice-writer-nogui", file=sys.stderr)
    prefix = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(prefix + ["apt-get", "install", "-y", "-qq", "--no-install-recommends",
                             "libreoffice-writer-nogui"], check=True, env=env)


def pages(pdf):
    try:
        out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=60).stdout
    except subprocess.TimeoutExpired:
        return 0
    for line in out.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return 0


def text_of(pdf):
    """The words pdftotext reads: line breaks and spacing differ between any two renderers
    of the same pages, the words and their order should not."""
    if not os.path.exists(pdf):
        return []
    out = subprocess.run(["pdftotext", "-q", pdf, "-"], capture_output=True, timeout=60)
    return out.stdout.decode("utf-8", "replace").split()


# Runs of letters of the scripts that separate words by spaces, and digits, are one token;
# every other visible character (punctuation, CJK, symbols) is a token of its own.
TOKEN = re.compile(r"[0-9A-Za-z\u00aa\u00b5\u00ba\u00c0-\u00d6\u00d8-\u00f6\u00f8-\u02af"
                   r"\u0370-\u03ff\u0400-\u052f\u0590-\u06ff\u1e00-\u1fff]+|\S")


def tokens_of(words):
    """The words as tokens that do not depend on where a renderer's glyph gaps made pdftotext
    put spaces: "x,y" and "x, y" or CJK text with and without spaces give the same tokens.
    NFKC turns ligature glyphs (U+FB01) back into their letters."""
    return TOKEN.findall(unicodedata.normalize("NFKC", " ".join(words)))


def similarity(a, b):
    if not a and not b:
        return 1.0
    # No junk heuristic: in a long report every common word would count as junk.
    return difflib.SequenceMatcher(None, a, b, autojunk=False).ratio()


def ink_pages(pdf, folder, dpi=50):
    """The ink pixels of every page of a PDF rendered at dpi, as sets of (x, y): any pixel darker
    than light grey, since small text at 50 dpi is grey."""
    os.makedirs(folder, exist_ok=True)
    for old in glob.glob(os.path.join(folder, "*.pgm")):
        os.remove(old)
    try:
        subprocess.run(["pdftoppm", "-q", "-r", str(dpi), "-gray", pdf, os.path.join(folder, "p")],
                       capture_output=True, timeout=300)
    except subprocess.TimeoutExpired:
        return []
    result = []
    for name in sorted(glob.glob(os.path.join(folder, "p-*.pgm")), key=lambda n: int(re.findall(r"(\d+)\.pgm$", n)[0])):
        with open(name, "rb") as f:
            data = f.read()
        # Binary PGM: "P5", width, height, maximum, one whitespace, then the pixels.
        head = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        width = int(head.group(1))
        pixels = data[head.end():]
        dark = pixels.translate(bytes(1 if v < 192 else 0 for v in range(256)))
        ink = set()
        at = dark.find(1)
        while at >= 0:
            ink.add((at % width, at // width))
            at = dark.find(1, at + 1)
        result.append(ink)
    return result


def near(point, ink):
    x, y = point
    return any((x + dx, y + dy) in ink for dx in (-1, 0, 1) for dy in (-1, 0, 1))


def picture_match(ours, theirs):
    """The share of the ink pixels of both, over the pages both have, that have ink of the
    other within 1 px; 1.0 when neither has ink."""
    hit = total = 0
    for a, b in zip(ours, theirs):
        hit += sum(1 for p in a if near(p, b)) + sum(1 for p in b if near(p, a))
        total += len(a) + len(b)
    return hit / total if total else 1.0


def page_times(velmora, source, folder):
    """Milliseconds of every page image at 50 dpi, as the render tool measures them."""
    try:
        out = subprocess.run([velmora, "render", source, "--png", folder, "--dpi", "50", "--timing"],
                             capture_output=True, text=True, timeout=300).stderr
    except subprocess.TimeoutExpired:
        return []
    return [(int(m.group(1)), float(m.group(2))) for m in re.finditer(r"page (\d+): ([0-9.]+) ms", out)]


def timed(command, timeout):
    start = time.monotonic()
    try:
        result = subprocess.run(command, capture_output=True, timeout=timeout)
        ok = result.returncode == 0
    except subprocess.TimeoutExpired:
        ok = False
    return ok, time.monotonic() - start


def write_long_report(path, paragraphs=168):
    """A report of about 20 Letter pages with a header, a page-numbered footer and a table."""
    sentence = ("The patient was seen today for follow-up of the left knee. Range of motion has improved "
                "and the swelling has gone down since the last visit. ")
    parts = [r"{\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}{\f1 Arial;}}",
             r"\paperw12240\paperh15840\margl1440\margr1440\margt1440\margb1440\headery720\footery720",
             r"{\header\pard\qc\f1\fs20 Velmora Clinic - Radiology Report\par}",
             r"{\footer\pard\qr\f1\fs18 Page {\field{\*\fldinst PAGE}{\fldrslt 1}} of "
             r"{\field{\*\fldinst NUMPAGES}{\fldrslt 1}}\par}"]
    for i in range(paragraphs):
        if i % 25 == 0:
            parts.append(r"\pard\keepn\sb240\b\f1\fs24 Section %d\b0\par" % (i // 25 + 1))
        if i % 40 == 10:
            for row in range(4):
                parts.append(r"\trowd\cellx3000\cellx6000\cellx9000\pard\intbl\f0\fs22 "
                             r"Item %d\cell Value %d\cell Note\cell\row" % (row, row * i))
        parts.append(r"\pard\sa120\f0\fs24 %d. %s\par" % (i + 1, sentence * 3))
    parts.append("}")
    with open(path, "w") as f:
        f.write("\n".join(parts))


# Files whose page count differs from LibreOffice's because we print what Word prints, with the
# reason; they count as equal.
DEFAULT_MARGINS = ("the file gives no side margins: RTF's defaults of 1800 twips (1.25 in) hold, where "
                   "LibreOffice uses 1 in; with 1 in margins the page counts are equal")
WORD_CHOICES = {
    "rtfpipe__rtf2xml_old3_from_web": DEFAULT_MARGINS,
    "rtfpipe__RtfParserTest_5": DEFAULT_MARGINS,
    "pandoc__writer": "Helvetica is set in Arial's metric twin, as Windows substitutes it; LibreOffice "
                      "sets Nimbus Sans, whose lines are taller",
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--corpus", default=os.path.join(ROOT, "..", "shared", "corpus", "rtf-public"))
    parser.add_argument("--velmora", default=None)
    parser.add_argument("--work", default="/tmp/velmora-render-bench")
    parser.add_argument("--long-report", action="store_true",
                        help="compare on a generated report of about 20 pages instead of the corpus")
    parser.add_argument("--lo-batch", action="store_true",
                        help="convert with one LibreOffice run for all files (its time is shared out evenly)")
    parser.add_argument("--reuse-lo", type=float, default=None, metavar="SECONDS",
                        help="use LibreOffice PDFs left in the work folder by an earlier run, with this time each")
    parser.add_argument("--only", default=None, help="files whose name contains this text")
    args = parser.parse_args()

    velmora = args.velmora or next(iter(sorted(glob.glob(os.path.join(ROOT, "build*", "tools", "velmora")))), None)
    if not velmora:
        sys.exit("no velmora binary: build the velmora target or pass --velmora")
    ensure_libreoffice()
    ours_dir = os.path.join(args.work, "velmora")
    lo_dir = os.path.join(args.work, "libreoffice")
    os.makedirs(ours_dir, exist_ok=True)
    os.makedirs(lo_dir, exist_ok=True)
    profile = "file://" + os.path.join(args.work, "lo-profile")

    if args.long_report:
        long_dir = os.path.join(args.work, "long")
        os.makedirs(long_dir, exist_ok=True)
        write_long_report(os.path.join(long_dir, "long_report.rtf"))
        args.corpus = long_dir
        # LibreOffice's first start sets up its profile: start it once before the timed run.
        timed(["soffice", f"-env:UserInstallation={profile}", "--headless", "--convert-to", "pdf",
               "--outdir", os.path.join(args.work, "warm"), os.path.join(long_dir, "long_report.rtf")], 300)
    files = sorted(f for f in os.listdir(args.corpus) if f.lower().endswith(".rtf"))
    if args.only:
        files = [f for f in files if args.only in f]
    print(f"{'file':52} {'ours':>5} {'LO':>5} {'text':>6} {'ours s':>7} {'LO s':>7} {'tokens':>6} {'picture':>7}")
    rows = []
    batch_time = args.reuse_lo
    if args.lo_batch and batch_time is None:
        for name in files:
            pdf = os.path.join(lo_dir, os.path.splitext(name)[0] + ".pdf")
            if os.path.exists(pdf):
                os.remove(pdf)
        _, total = timed(["soffice", f"-env:UserInstallation={profile}", "--headless", "--convert-to", "pdf",
                          "--outdir", lo_dir] + [os.path.join(args.corpus, f) for f in files], 3600)
        batch_time = total / max(len(files), 1)
    for name in files:
        source = os.path.join(args.corpus, name)
        stem = os.path.splitext(name)[0]
        ours_pdf = os.path.join(ours_dir, stem + ".pdf")
        lo_pdf = os.path.join(lo_dir, stem + ".pdf")
        if os.path.exists(ours_pdf):
            os.remove(ours_pdf)
        ours_ok, ours_time = timed([velmora, "render", source, ours_pdf], 120)
        if batch_time is None:
            if os.path.exists(lo_pdf):
                os.remove(lo_pdf)
            lo_ok, lo_time = timed(["soffice", f"-env:UserInstallation={profile}", "--headless", "--convert-to",
                                    "pdf", "--outdir", lo_dir, source], 300)
        else:
            lo_ok, lo_time = os.path.exists(lo_pdf), batch_time
        ours_pages = pages(ours_pdf) if ours_ok else 0
        lo_pages = pages(lo_pdf) if lo_ok and os.path.exists(lo_pdf) else 0
        ours_words, lo_words = text_of(ours_pdf), text_of(lo_pdf)
        text = similarity(ours_words, lo_words)
        tokens = similarity(tokens_of(ours_words), tokens_of(lo_words))
        # LibreOffice printed blank pages where the file has text (it could not read it).
        lo_blank = not lo_words and bool(ours_words)
        picture = picture_match(ink_pages(ours_pdf, os.path.join(args.work, "ink", "ours")),
                                ink_pages(lo_pdf, os.path.join(args.work, "ink", "lo"))) if ours_ok and lo_ok else 0.0
        times = page_times(velmora, source, os.path.join(args.work, "pages", stem))
        rows.append((name, ours_pages, lo_pages, text, ours_time, lo_time, ours_ok, lo_ok, tokens,
                     lo_blank, picture, times))
        flag = "" if ours_ok else "  (velmora failed)"
        flag += "" if lo_ok else "  (LibreOffice failed)"
        print(f"{name[:52]:52} {ours_pages:5} {lo_pages:5} {text:6.3f} {ours_time:7.2f} {lo_time:7.2f} "
              f"{tokens:6.3f} {picture:7.3f}{flag}",
              flush=True)

    compared = [r for r in rows if r[7]]
    if not compared:
        sys.exit("nothing compared")
    equal = sum(1 for r in compared if r[1] == r[2] or os.path.splitext(r[0])[0] in WORD_CHOICES)
    mean = sum(r[3] for r in compared) / len(compared)
    ours_total = sum(r[4] for r in compared)
    lo_total = sum(r[5] for r in compared)
    print()
    print(f"files compared: {len(compared)} (LibreOffice failed on {len(rows) - len(compared)})")
    print(f"page count equal: {equal}/{len(compared)} = {100.0 * equal / len(compared):.1f}% (goal 95%), "
          f"counting these Word-over-LibreOffice choices as equal:")
    for r in compared:
        reason = WORD_CHOICES.get(os.path.splitext(r[0])[0])
        if reason and r[1] != r[2]:
            print(f"  {r[0]}: {r[1]} pages, LibreOffice {r[2]}: {reason}")
    print("  other files with another page count: "
          + ", ".join(f"{r[0]} ({r[1]}/{r[2]})" for r in compared
                      if r[1] != r[2] and os.path.splitext(r[0])[0] not in WORD_CHOICES))
    print(f"mean picture match (ink pixels within 1 px at 50 dpi, matching pages): "
          f"{sum(r[10] for r in compared) / len(compared):.3f}; the 10 worst:")
    for r in sorted(compared, key=lambda r: r[10])[:10]:
        print(f"  {r[10]:.3f} {r[0]}")
    pages_timed = sorted(((ms, r[0], page) for r in rows for page, ms in r[11]), reverse=True)
    print("slowest pages at 50 dpi: " + ", ".join(f"{name} page {page} {ms:.1f} ms" for ms, name, page in pages_timed[:5]))
    print(f"mean text similarity: {mean:.3f}")
    mean_tokens = sum(r[8] for r in compared) / len(compared)
    print(f"mean token similarity (spacing and ligatures left out): {mean_tokens:.3f}")
    read = [r for r in compared if not r[9]]
    if len(read) < len(compared):
        blank = ", ".join(r[0] for r in compared if r[9])
        print(f"  leaving out the {len(compared) - len(read)} files LibreOffice printed blank ({blank}): "
              f"words {sum(r[3] for r in read) / len(read):.3f}, tokens {sum(r[8] for r in read) / len(read):.3f}")
    print(f"total time: velmora {ours_total:.1f} s, LibreOffice {lo_total:.1f} s")
    long = [r for r in compared if r[2] >= 15]
    for r in long:
        print(f"long report {r[0]}: {r[2]} pages, velmora {r[4]:.2f} s, LibreOffice {r[5]:.2f} s, "
              f"{r[5] / max(r[4], 1e-6):.1f} times faster")


if __name__ == "__main__":
    main()
