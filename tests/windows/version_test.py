#!/usr/bin/env python3
"""The version resource of milmm.exe or of its installer: what Explorer's
Properties -> Details shows, in Chinese and in English. Read out of the exe
with icoutils' wrestool (resource type 16) and parsed here, so that a block
or a value missing, misspelt or in the wrong encoding fails.

Usage: version_test.py {milmm|setup} EXE VERSION
"""
import struct
import subprocess
import sys

COMPANY = "milmm换算站 example.com"
COPYRIGHT = "© 2026 milmm换算站 example.com"
# Language of a string table (0804 Chinese, 0409 English) -> values it must
# hold beside the common ones. A table's name is its language and a code
# page: 04B0 (UTF-16) from windres, the language's ANSI one from NSIS; the
# strings are UTF-16 either way.
EXPECTED = {
    "milmm": {
        "0804": {"ProductName": "mil / mm 单位转换工具", "FileDescription": "mil 与毫米换算工具"},
        "0409": {"ProductName": "milmm", "FileDescription": "mil and millimetre converter"},
    },
    "setup": {
        "0804": {"ProductName": "mil / mm 单位转换工具",
                     "FileDescription": "mil / mm 单位转换工具 安装程序"},
        "0409": {"ProductName": "milmm", "FileDescription": "milmm setup"},
    },
}


def nodes(data, start, end):
    """The VS_VERSIONINFO nodes in data[start:end]: (key, value bytes, is text,
    children start, node end), each node 32-bit aligned."""
    while start + 6 <= end:
        length, value_length, is_text = struct.unpack_from("<HHH", data, start)
        if length == 0:
            return
        key_end = start + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[start + 6:key_end].decode("utf-16-le")
        value_start = (key_end + 2 + 3) & ~3
        size = value_length * 2 if is_text else value_length
        value = data[value_start:value_start + size]
        children = (value_start + size + 3) & ~3
        yield key, value, is_text, children, start + length
        start = (start + length + 3) & ~3


def resources(path):
    """Every version resource of the exe, raw: a linker writes one, NSIS one
    per language."""
    listing = subprocess.run(["wrestool", "-l", "-t", "16", path],
                             capture_output=True, text=True, check=True).stdout
    found = []
    for line in listing.splitlines():
        args = line.split(" [")[0].split()
        found.append(subprocess.run(["wrestool", "-x", "--raw", *args, path],
                                    capture_output=True, check=True).stdout)
    if not found:
        raise SystemExit(f"FAIL: {path} has no version resource")
    return found


def read(data):
    """The string tables, {table: {name: value}}, the Translation pairs and
    the fixed file and product versions of one version resource."""
    (key, fixed, _, children, end), = nodes(data, 0, len(data))
    assert key == "VS_VERSION_INFO", key
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    assert signature == 0xFEEF04BD, hex(signature)
    quad = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    tables, translations = {}, []
    for key, _, _, start, stop in nodes(data, children, end):
        for child, value, is_text, grand, child_end in nodes(data, start, stop):
            if key == "StringFileInfo":
                tables[child.lower()] = {
                    name: text.decode("utf-16-le").rstrip("\0")
                    for name, text, _, _, _ in nodes(data, grand, child_end)}
            elif key == "VarFileInfo" and child == "Translation":
                translations = [f"{lang:04x}{cp:04x}" for lang, cp in
                                struct.iter_unpack("<HH", value)]
    return tables, translations, quad(file_ms, file_ls), quad(product_ms, product_ls)


def main():
    kind, path, version = sys.argv[1:4]
    tables, translations, failures = {}, [], []
    for data in resources(path):
        more_tables, more_translations, file_version, product_version = read(data)
        tables.update(more_tables)
        translations += more_translations
        for label, got in (("FILEVERSION", file_version), ("PRODUCTVERSION", product_version)):
            if got != f"{version}.0":
                failures.append(f"{label} {got}, expected {version}.0")
    # Explorer finds a table by the Translation entries: each must name one.
    if sorted(set(translations)) != sorted(tables):
        failures.append(f"Translation {translations}, string tables {sorted(tables)}")
    by_language = {table[:4]: values for table, values in tables.items()}
    if sorted(by_language) != sorted(EXPECTED[kind]):
        failures.append(f"string tables {sorted(tables)}, expected languages {sorted(EXPECTED[kind])}")
    for language, specific in EXPECTED[kind].items():
        expected = dict(specific, CompanyName=COMPANY, LegalCopyright=COPYRIGHT,
                        FileVersion=version, ProductVersion=version)
        got = by_language.get(language, {})
        for name, value in sorted(expected.items()):
            if got.get(name) != value:
                failures.append(f"{language} {name}: {got.get(name)!r}, expected {value!r}")
            else:
                print(f"ok: {language} {name}: {value}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
