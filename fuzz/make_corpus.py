#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target into fuzz/corpus/<target>/.

The seeds are small hand-picked inputs that reach each rule once: libFuzzer
mutates them from there. Deterministic; run it again after changing a seed.
"""

import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def container(header, text, lead_in=b"SPL\x01", header_len=None, text_len=None, rest=b""):
    h = len(header) if header_len is None else header_len
    t = len(text) if text_len is None else text_len
    return lead_in + struct.pack("<i", h) + header + struct.pack("<i", t) + text + rest


SEEDS = {
    "commatext": {
        "plain": b"A=1,B=2 C=3",
        "quoted": b'"T=Monthly report",B=2',
        "doubled_quote": b'"A=say ""hi"""',
        "quote_mid_item": b'A="x y"',
        "adjacent": b'"a"b',
        "empty_items": b"a,, ,b,",
        "final_comma_then_blank": b"a, ",
        "unclosed_quote": b'"NOTE=no end, here',
        "blanks_and_line_ends": b" \t\r\nA=1\r\nB=2\x0c ",
        "nul_inside": b'A=1,"B=\x002",C',
        "high_bytes": b'"DESCR=caff\xe8 \x80 \xab\xbb",\xff',
    },
    "textlines": {
        "crlf_and_form_feed": b"L1\r\nL2\x0c\r\nL3",
        "lone_cr_lf": b"a\rb\nc\n\rd",
        "final_line_end": b"only\r\n",
        "nul_mid_line": b"ab\x00cd\r\nef",
        "long_lines": b"x" * 40 + b"\r\n" + b"y" * 17 + b"\n" + b"z" * 33 + b"\r",
        "form_feed_mid_line": b"- segue -\x0cDITTA\r\n\tcol\x1b(s16H\r\n",
    },
    "spoolcontainer": {
        "valid": container(b'JOB=1,"T=Reg fatture"', b"L1\r\nL2\x0c\r\nTOT\r\n"),
        "zero_lengths": container(b"", b""),
        "trailing_bytes": container(b"A=1", b"x", rest=b"\xff" * 9),
        "negative_header": container(b"", b"L1\r\n", header_len=-5),
        "negative_text": container(b"A=1", b"", text_len=-1),
        "nul_in_blocks": container(b"A=1\x00B=2", b"L1\x00L2\r\n"),
        "header_too_long": container(b"A=1", b"", header_len=0x7FFFFFFF),
        "text_too_long": container(b"A=1", b"L1", text_len=3),
        "ends_in_length": b"SPL\x01\x03\x00\x00\x00A=1\x02\x00",
        "ends_in_lead_in": b"SP",
    },
    # Flags (1 backward, 2 without regard to case, 4 wrap, 8 folded onto a
    # few letters; the high four bits choose the code page of the case
    # folding), pattern length, the line and column searched from, the
    # pattern, then the text. Folded onto few letters, the byte 5 is "a",
    # 1 is "A", 3 is "b" and 16 a line end.
    "search": {
        "worst_case": bytes([8 | 4, 20, 0, 0]) + bytes([5] * 10 + [3] + [5] * 10) + bytes([5] * 300 + [16] + [5] * 40),
        "periodic_any_case_backward": bytes([1 | 2 | 4 | 8 | (2 << 4), 11, 3, 7])
        + bytes([5, 1, 3] * 4)
        + bytes([1, 5, 3] * 40 + [16] + [5, 5, 3] * 10),
        "forward": bytes([4, 3, 0, 0]) + b"TOT" + b"L1\r\nL2\x0c\r\nTOT\r\n",
        "backward_any_case": bytes([1 | 2 | 4, 3, 2, 5]) + b"tot" + b"Tot\rtot\n\rTOT\x0c",
        "form_feeds": bytes([4, 2, 0, 0]) + b"a\x0c" + b"xa\x0c\r\nya\x0cz\r\na\x0c",
        "nul_ends_text": bytes([0, 1, 0, 0]) + b"q" + b"ab\r\n\x00q",
        "lf_then_cr_first": bytes([1 | 2 | 4, 2, 2, 13]) + b"tot" + b"\n\rTOT\x0c",
        "accents": bytes([2 | 4, 5, 1, 0]) + b"citt\xe0" + b"CITT\xc0\r\nCitt\xe0\x0c\r\n",
    },
    "headerlist": {
        "container": container(b'JOB=1,"T=Reg fatture",==x,NOKEY,"A=b=c"', b"L1\r\n\x0cL2\r\n"),
        "long_item": container(b'"NOTE=' + bytes(range(0x20, 0x100)) * 20 + b'",K=' + b"v" * 1030, b"L1\r\n"),
        "bad_text_block": container(b"A=1,B=2", b"L1", text_len=9),
        "text_spool": b'DITTA=Rossi,"DESCR=caff\xe8 \x80",E=\r\nL1\x0c\r\nL2\r\n',
        "text_long_header": b"K=" + b"\x9f" * 5000 + b" =v\n",
    },
    # The first byte chooses the pieces the text is fed in; the rest is the text.
    "sequences": {
        "pcl_job": b"\x03\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n\x1bE\x1b&l1o2a0E\x1b(s3BTitolo\r\n\x0c\r\n",
        "pcl_raster": b"\x05\x1b*r1A\x1b*b2m6W\x01\r\n\x0c\xff\xfe\x1b*b3W\x0c\r\nZ\x1b*rC",
        "pcl_cut": b"\x01ab\x1b(s3\r\n\x1b*b99999999W\x1b",
        "escp_job": b"\x02\x1b@\x1bR\x06\x1bx\x01\x1bD\x08\x10\x01Riga\r\n\x1b(c\x04\x01\x01\x01\x02\x01",
        "escp_images": b"\x07\x1bK\x03\x01" + b"\x0c\r\n" * 100 + b"\x1b*\x27\x01\x01" + b"\xaa" * 40
        + b"\x1b.\x01\x01\x01\x02\x10\x01\xf0\x55\x03abcd\x1b&\x01\x41\x42",
    },
    "tableimport": {
        "tbl": b"; comment\r\n@main\r\n41=A\r\ne0=\xc3\xa0\r\n8140=x\r\n/FF=<end>\r\n*FE\r\n3D==\r\nF1=\xe2\x86\x92\r\n0A=nl\r\n",
        "tbl_cp1252": b"E0=\xe0\nE8=\xe8 e\n",
        "mapping": b"#\n#  cp850\n0x41\t0x0041\t#LATIN CAPITAL LETTER A\n0x85\t0x00E0\t#LATIN SMALL LETTER A WITH GRAVE\n"
                   b"0xC4\t0x2500\t#BOX\n0x81\t\t#UNDEFINED\n0x8140\t0x3000\n",
        "json": b'{"format": "spooltab-cvtable", "version": 1, "entries": [\n'
                b'  {"key": "\\u001b", "key_hex": "1B", "replacement": "", "replacement_hex": ""},\n'
                b'  {"key": "\xc3\xa0", "replacement": "a\'"}, {"key_hex": "8140", "replacement": "x"},\n'
                b'  {"key": "e", "replacement": "\\ud83d\\ude00"}, 3, {"other": [1, 2.5e3, true, null]}]}',
        "json_list": b'[{"key_hex": "E8", "replacement_hex": "6527"}]',
    },
}


def coverage_record(identity, entries, version=2):
    """A cache record as the coverage cache writes it (FNV-1a checksum last)."""
    out = b"STCOVER\n" + struct.pack("<I", version) + struct.pack("<7q", *identity)
    out += struct.pack("<H", len(entries))
    for byte, count, page, line, column, before, after in entries:
        out += struct.pack("<BQQQQ", byte, count, page, line, column)
        out += bytes([len(before)]) + before + bytes([len(after)]) + after
    h = 0xCBF29CE484222325
    for b in out:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return out + struct.pack("<Q", h)


IDENTITY = (1234, 7, 42, 1700000000, 5, 1700000001, 6)
SEEDS["coveragecache"] = {
    "empty": coverage_record(IDENTITY, []),
    "some": coverage_record(IDENTITY, [(9, 3, 1, 2, 6, b"pag2 ", b"\xe9"), (0xE0, 10, 2, 1, 1, b"", b"x" * 20)]),
    "other_identity": coverage_record((1, 2, 3, 4, 5, 6, 7), [(65, 1, 1, 1, 1, b"", b"")]),
    "other_version": coverage_record(IDENTITY, [(65, 1, 1, 1, 1, b"", b"")], version=3),
    "cut_short": coverage_record(IDENTITY, [(65, 1, 1, 1, 1, b"ab", b"cd")])[:-5],
}


def main():
    for target, seeds in SEEDS.items():
        folder = HERE / "corpus" / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
