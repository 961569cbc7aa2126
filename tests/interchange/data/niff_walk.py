#!/usr/bin/env python3
# An independent reader of NIFF and FFIN files (big-endian RIFF forms "RIFX"): walks every list,
# chunk and tag of each file named on the command line and checks every size, pad byte, fixed
# length, tag length and string offset, and that nothing is left over. Prints "ok <chunks>" per
# file, or "error: <what>" and exits with 1.
import struct
import sys

# Fixed lengths of the chunk types (short form "6a" and FFIN, long form "6b").
LENGTHS = [
    ("acdl", 1, 1), ("altg", 3, 5), ("arpg", 1, 1), ("artc", 2, 2), ("augd", 0, 0), ("barl", 4, 4),
    ("beam", 2, 2), ("chrd", 2, 4), ("clef", 3, 3), ("clt ", -1, -1), ("dynm", 1, 1), ("fing", 1, 1),
    ("fntd", 9, 11), ("glis", 0, 0), ("gtgr", 4, 6), ("hrpn", 1, 1), ("keys", 1, 1), ("lyrc", 3, 5),
    ("nnfo", 14, 14), ("note", 6, 6), ("octv", 5, 7), ("ornm", 2, 2), ("part", 10, 14), ("pghd", 0, 0),
    ("pren", 1, 1), ("pdlp", 1, 1), ("rept", 3, 3), ("rest", 6, 6), ("slur", 0, 0), ("stbl", -1, -1),
    ("stem", 0, 0), ("sthd", 0, 0), ("stfg", 5, 5), ("syhd", 0, 0), ("text", 2, 4), ("tie ", 0, 0),
    ("time", 2, 2), ("tmlo", 2, 2), ("tmpo", 8, 10), ("tmsl", 5, 5), ("tupl", 0, 0),
]
TAGS = {1: 4, 2: 1, 3: 4, 5: 4, 6: 4, 13: 2, 14: 4, 17: 2, 18: 2, 19: 0, 22: 3, 23: 3, 25: 0, 26: 0,
        27: 1, 28: 2, 32: 2, 33: 4, 37: 0, 38: 0, 41: 0, 44: 1, 45: 10, 47: 2, 48: 2, 160: 2}
INFO = {"ICOP", "IENG", "ISFT", "IART", "INAM"}
# Where each chunk's string offsets stand, for an offset width W (2 in the short form, 4 in the long).
OFFSETS = {"part": lambda w: [2, 2 + w], "fntd": lambda w: [0], "lyrc": lambda w: [0], "text": lambda w: [0],
           "tmpo": lambda w: [0], "octv": lambda w: [3], "gtgr": lambda w: [2], "chrd": lambda w: [0]}


class Bad(Exception):
    pass


class Walker:
    def __init__(self, data):
        self.data = data
        self.long = None
        self.chunks = 0
        self.strings = None
        self.offsets = []

    def run(self):
        d = self.data
        if len(d) < 12:
            raise Bad("shorter than a form header")
        if d[0:4] != b"RIFX":
            raise Bad("not a RIFX form")
        size = struct.unpack(">I", d[4:8])[0]
        if size % 2:
            raise Bad("odd form size")
        if 8 + size != len(d):
            raise Bad("form size %d but %d bytes follow its header" % (size, len(d) - 8))
        form = d[8:12].decode("latin-1")
        if form not in ("NIFF", "FFIN"):
            raise Bad("form type %r" % form)
        self.form = form
        kids = self.walk_list(d[12:8 + size], "RIFX")
        if kids != ["LIST:setp", "LIST:data"]:
            raise Bad("form holds %s" % kids)
        for offset in self.offsets:
            if offset not in self.strings:
                raise Bad("string offset %d names no string" % offset)
        return self.chunks

    def walk_list(self, buf, path):
        pos = 0
        kids = []
        while pos < len(buf):
            if pos + 8 > len(buf):
                raise Bad("%s: %d bytes left over" % (path, len(buf) - pos))
            cid = buf[pos:pos + 4].decode("latin-1")
            size = struct.unpack(">I", buf[pos + 4:pos + 8])[0]
            end = pos + 8 + size
            if end > len(buf):
                raise Bad("%s/%s: size %d runs past its list" % (path, cid, size))
            body = buf[pos + 8:end]
            self.chunks += 1
            if cid == "LIST":
                if size < 4:
                    raise Bad("%s: list of size %d" % (path, size))
                kind = body[0:4].decode("latin-1")
                kids.append("LIST:" + kind)
                self.check_list(path, kind, self.walk_list(body[4:], path + "/" + kind))
            else:
                kids.append(cid)
                self.check_chunk(path, cid, body)
            pos = end
            if size % 2:
                if pos >= len(buf) or buf[pos] != 0:
                    raise Bad("%s/%s: odd size without a zero pad byte" % (path, cid))
                pos += 1
        return kids

    def check_list(self, path, kind, kids):
        name = path + "/" + kind
        if kind == "setp" and kids != ["clt ", "nnfo", "LIST:prts", "stbl", "LIST:fnts", "LIST:INFO"]:
            raise Bad("setp holds %s" % kids)
        if kind == "prts" and any(k != "part" for k in kids):
            raise Bad("prts holds %s" % kids)
        if kind == "fnts" and any(k != "fntd" for k in kids):
            raise Bad("fnts holds %s" % kids)
        if kind == "INFO" and any(k not in INFO for k in kids):
            raise Bad("INFO holds %s" % kids)
        if kind == "data" and any(k != "LIST:page" for k in kids):
            raise Bad("data holds %s" % kids)
        if kind == "page" and (not kids or kids[0] != "pghd" or any(k != "LIST:syst" for k in kids[1:])):
            raise Bad("%s holds %s" % (name, kids))
        if kind == "syst":
            rest = kids[1:]
            if rest and rest[0] == "LIST:grup":
                rest = rest[1:]
            if not kids or kids[0] != "syhd" or any(k != "LIST:staf" for k in rest):
                raise Bad("%s holds %s" % (name, kids))
        if kind == "grup" and any(k != "stfg" for k in kids):
            raise Bad("grup holds %s" % kids)
        if kind == "staf" and (not kids or kids[0] != "sthd" or "sthd" in kids[1:]):
            raise Bad("%s holds %s" % (name, kids))

    def check_chunk(self, path, cid, body):
        if cid == "clt ":
            if len(body) != 328:
                raise Bad("clt of %d bytes" % len(body))
            self.clt = [(body[i:i + 4].decode("latin-1"), struct.unpack(">i", body[i + 4:i + 8])[0])
                        for i in range(0, 328, 8)]
            return
        if cid == "nnfo":
            version = body[0:8].rstrip(b"\0").decode("latin-1")
            if self.form == "FFIN":
                if version != "1.0":
                    raise Bad("FFIN version %r" % version)
                self.long = False
            elif version in ("6a", "6b"):
                self.long = version == "6b"
            else:
                raise Bad("NIFF version %r" % version)
            if body[8:14] != b"\x02\x01\x01\x2c\xff\xff":
                raise Bad("nnfo fields %s" % body[8:14].hex())
            expected = [(n, l if self.long else s) for n, s, l in LENGTHS]
            if self.clt != expected:
                raise Bad("the chunk length table is not the %s table" % ("long" if self.long else "short"))
            self.walk_tags(cid, body[14:])
            return
        if cid == "stbl":
            if body and body[-1] != 0:
                raise Bad("string table without a final zero")
            self.strings = set()
            start = 0
            for i, byte in enumerate(body):
                if byte == 0:
                    self.strings.add(start)
                    start = i + 1
            return
        if cid in INFO:
            if not body or body[-1] != 0 or 0 in body[:-1]:
                raise Bad("%s is not one text and its zero" % cid)
            return
        if self.long is None:
            raise Bad("%s before nnfo" % cid)
        lengths = {n: (l if self.long else s) for n, s, l in LENGTHS}
        if cid not in lengths:
            raise Bad("unknown chunk %r in %s" % (cid, path))
        fixed = lengths[cid]
        if len(body) < fixed:
            raise Bad("%s of %d bytes, fixed part %d" % (cid, len(body), fixed))
        width = 4 if self.long else 2
        for at in OFFSETS.get(cid, lambda w: [])(width):
            raw = body[at:at + width]
            value = struct.unpack(">I" if self.long else ">H", raw)[0]
            if value != (0xFFFFFFFF if self.long else 0xFFFF):
                self.offsets.append(value)
        self.walk_tags(cid, body[fixed:])

    def walk_tags(self, cid, buf):
        pos = 0
        while pos < len(buf):
            if pos + 2 > len(buf):
                raise Bad("%s: half a tag header left over" % cid)
            number, length = buf[pos], buf[pos + 1]
            expected = TAGS.get(number)
            if number == 161:
                expected = 6 if self.long else 4
                width = 4 if self.long else 2
                value = struct.unpack(">I" if self.long else ">H", buf[pos + 4:pos + 4 + width])[0]
                if value != (0xFFFFFFFF if self.long else 0xFFFF):
                    self.offsets.append(value)
            if expected is not None and expected != length:
                raise Bad("%s: tag %d of length %d" % (cid, number, length))
            pos += 2 + length
            if pos > len(buf):
                raise Bad("%s: tag %d runs past its chunk" % (cid, number))
            if length % 2:
                if pos >= len(buf) or buf[pos] != 0:
                    raise Bad("%s: odd tag %d without a zero pad byte" % (cid, number))
                pos += 1


def main():
    failed = False
    for name in sys.argv[1:]:
        with open(name, "rb") as f:
            data = f.read()
        try:
            print("ok %d" % Walker(data).run())
        except Bad as bad:
            print("error: %s: %s" % (name, bad))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
