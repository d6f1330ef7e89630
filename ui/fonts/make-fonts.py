#!/usr/bin/python3
"""Builds the page's three font files from Debian's free faces.

    /usr/bin/python3 ui/fonts/make-fonts.py

Needs python3-fonttools and the packages fonts-ferrite-core, fonts-comfortaa
and fonts-dseg. Each face is cut down to the characters the page draws with
it and renamed (the upstream names are reserved under the SIL Open Font
Licence for unmodified fonts). Writes ui/fonts/Square.ttf,
ui/fonts/NameSmile.ttf, ui/fonts/Number.ttf and ui/styles/number-font.css
(the digit face embedded as a data URL).
"""

import base64
import io
import pathlib

from fontTools import subset
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable

HERE = pathlib.Path(__file__).resolve().parent
STYLES = HERE.parent / "styles"

# Latin-1 plus the punctuation that model codes and names commonly carry.
LATIN1 = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))
PUNCTUATION = [0x2010, 0x2011, 0x2012, 0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C,
               0x201D, 0x201E, 0x2020, 0x2021, 0x2022, 0x2026, 0x2030, 0x2039, 0x203A,
               0x20AC, 0x2122]
PRINTABLE_ASCII = list(range(0x20, 0x7F))
DIGITS_AND_COMMA = [ord(c) for c in "0123456789,"]

LICENCE_NOTE = ("This Font Software is licensed under the SIL Open Font License, Version 1.1. "
                "This license is available with a FAQ at: https://openfontlicense.org")

FACES = [
    # (source, output, family, code points, convert CFF outlines to TrueType)
    ("/usr/share/fonts/opentype/ferrite-core/FerriteCoreDX-Regular.otf", "Square.ttf",
     "Tarnwick Square", LATIN1 + PUNCTUATION, True),
    ("/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf", "NameSmile.ttf",
     "Tarnwick NameSmile", PRINTABLE_ASCII, False),
    ("/usr/share/fonts/truetype/dseg/DSEG14Classic-Regular.ttf", "Number.ttf",
     "Tarnwick Number", DIGITS_AND_COMMA, False),
]


def cut(font: TTFont, unicodes: list[int]) -> None:
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.layout_features = ["kern", "liga"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)


def cff_to_truetype(font: TTFont) -> None:
    """Replaces cubic CFF outlines by quadratic glyf outlines."""
    glyph_order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    glyphs = {}
    for name in glyph_order:
        pen = TTGlyphPen(glyph_set)
        glyph_set[name].draw(Cu2QuPen(pen, max_err=1.0, reverse_direction=True))
        glyphs[name] = pen.glyph()
    del font["CFF "]
    if "VORG" in font:
        del font["VORG"]
    glyf = font["glyf"] = newTable("glyf")
    glyf.glyphOrder = glyph_order
    glyf.glyphs = glyphs
    font["loca"] = newTable("loca")
    maxp = font["maxp"]
    maxp.tableVersion = 0x00010000
    for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs",
                  "maxInstructionDefs", "maxStackElements", "maxSizeOfInstructions",
                  "maxComponentElements"):
        setattr(maxp, field, 0)
    maxp.maxZones = 1
    font["head"].glyphDataFormat = 0
    font["head"].indexToLocFormat = 0
    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = glyph_order
    font.sfntVersion = "\x00\x01\x00\x00"
    glyf.compile(font)  # fills the bounding boxes
    for name in glyph_order:
        glyphs[name].recalcBounds(glyf)


def rename(font: TTFont, family: str) -> None:
    names = font["name"]
    postscript = family.replace(" ", "") + "-Regular"
    for record in list(names.names):
        if record.nameID in (16, 17, 18, 21, 22, 25):
            names.removeNames(nameID=record.nameID)
    for record in names.names:
        text = {1: family, 2: "Regular", 3: postscript, 4: family, 6: postscript}.get(record.nameID)
        if text is not None:
            record.string = text
    # Every copy must carry its licence; the square face ships without the field.
    if names.getName(13, 3, 1, 0x409) is None:
        names.setName(LICENCE_NOTE, 13, 3, 1, 0x409)
        names.setName("https://openfontlicense.org", 14, 3, 1, 0x409)


def build(source: str, output: str, family: str, unicodes: list[int], to_truetype: bool) -> bytes:
    font = TTFont(source, recalcTimestamp=False)
    cut(font, unicodes)
    if to_truetype:
        cff_to_truetype(font)
    rename(font, family)
    buffer = io.BytesIO()
    font.save(buffer)
    data = buffer.getvalue()
    (HERE / output).write_bytes(data)
    check = TTFont(io.BytesIO(data))
    print(f"{output}: {len(data)} bytes, {len(check.getGlyphOrder())} glyphs")
    return data


def main() -> None:
    data = {}
    for source, output, family, unicodes, to_truetype in FACES:
        data[output] = build(source, output, family, unicodes, to_truetype)
    encoded = base64.b64encode(data["Number.ttf"]).decode("ascii")
    (STYLES / "number-font.css").write_text(
        "/* Generated by ui/fonts/make-fonts.py from ui/fonts/Number.ttf (SIL OFL 1.1,\n"
        "   see ui/fonts/LICENSE-Number.txt): the digit face, embedded so that the\n"
        "   count badges and length labels never wait for a file. */\n"
        "@font-face {\n"
        '  font-family: "Number";\n'
        f'  src: url("data:font/ttf;base64,{encoded}") format("truetype");\n'
        "  font-display: block;\n"
        "}\n")


if __name__ == "__main__":
    main()
