#!/usr/bin/env python3
"""Generates the program's text tables from the data files in one folder.

    gentexttables.py --check <data dir>
    gentexttables.py --out <output dir> [--support-email ADDRESS] [--web-host HOST] <data dir>

The data folder holds one UTF-8 file per language, named after the language's
two-letter code ("en.txt", "de.txt", ...). The English file is the base: it
fixes every key of the text vocabulary with its text id, and its texts are the
reference of every other table.

File format, one entry a line:
  # ...                 a comment (also blank lines are skipped)
  @class TrnDe          header lines, before the first row:
  @language 3             the class name ("Trn" and the capitalised file name),
  @letters äöüßÄÖÜ        the language code, the letters beyond ASCII the texts
  @linefeeds TXT_A ...    may use, keys whose line feeds may differ from the
  @partial                English text's, and "partial" (keys may be missing)
  TXT_Key<TAB>text      a row of a translation
  12<TAB>TXT_Key<TAB>text   a row of the English file: id, key, text
  12<TAB>TXT_Key        an English key without a text (no table writes it)

Escapes in texts (and in @letters): \\n line feed, \\\\ backslash, \\uXXXX one
character by its code (so a no-break space is written \\u00A0 and can be seen in
review). "{support_email}" and "{web_host}" are replaced by the values given on
the command line.

Every table is checked: each key known and written once, every English key
present unless the table is partial, no empty text, no white space at either
end, no control character but the line feed, ASCII plus the declared letters
only, exactly the English text's placeholders ("%1" before "%2"), the same
"<u>"/"</u>" pairs and no other mark-up, the same number of line feeds unless
declared. Any failure names the file, the line and the key, and nothing is
written. Outputs are only rewritten when their content changes.

Output: one class per data file (trn<code>.h/.cpp), textids.h (one constant per
key), textkeys.h/.cpp (the key list in byte order) and texttables.h/.cpp (the
table for a language code).
"""

import argparse
import os
import re
import sys
import tempfile

ENGLISH = "en"
# Language codes of the program's settings that have a table (0 is English).
LANGUAGE_CODES = {0, 1, 2, 3, 5, 10, 11, 14, 16, 19}
KEY_FORM = re.compile(r"TXT_[A-Za-z0-9_]+")
STEM_FORM = re.compile(r"[a-z]{2}")
PLACEHOLDER = re.compile(r"%L?([0-9]{1,2})")
UNDERLINE = re.compile(r"</?u>")
OTHER_MARKUP = re.compile(r"<\s*/?\s*[A-Za-z!?]|&(?:#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);")
FIELD = re.compile(r"\{([^{}]*)\}")
FIELDS = ("support_email", "web_host")
# Values put into texts: nothing that could read as white space, mark-up, a
# placeholder or another field.
FIELD_VALUE_FORMS = {
    "support_email": re.compile(r"[A-Za-z0-9._+-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+"),
    "web_host": re.compile(r"[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*(:[0-9]{1,5})?"),
}
# Characters that must be written as \uXXXX so that a reviewer sees them.
INVISIBLE = {"\u00a0", "\u2007", "\u202f", "\u200b", "\u00ad", "\ufeff"}


class DataError(Exception):
    pass


class Row:
    def __init__(self, line, key, text, text_id=None):
        self.line = line
        self.key = key
        self.text = text
        self.id = text_id


class Table:
    def __init__(self, path, stem):
        self.path = path
        self.stem = stem
        self.class_name = None
        self.language = None
        self.letters = ""
        self.linefeeds = {}  # key -> line of the declaration
        self.partial = False
        self.rows = []
        self.last_line = 0

    @property
    def texts(self):
        return [r for r in self.rows if r.text is not None]


class Errors:
    def __init__(self):
        self.messages = []

    def add(self, path, line, key, message):
        where = "%s:%d" % (path, line)
        self.messages.append("%s: %s: %s" % (where, key, message) if key else "%s: %s" % (where, message))


def unescape(raw):
    out = []
    i = 0
    while i < len(raw):
        ch = raw[i]
        if ch != "\\":
            out.append(ch)
            i += 1
            continue
        nxt = raw[i + 1:i + 2]
        if nxt == "n":
            out.append("\n")
            i += 2
        elif nxt == "\\":
            out.append("\\")
            i += 2
        elif nxt == "u" and re.fullmatch(r"[0-9A-Fa-f]{4}", raw[i + 2:i + 6] or ""):
            out.append(chr(int(raw[i + 2:i + 6], 16)))
            i += 6
        else:
            raise DataError("unknown escape '\\%s' (use \\n, \\\\ or \\uXXXX)" % nxt)
    return "".join(out)


def read_table(path, errors):
    stem = os.path.splitext(os.path.basename(path))[0]
    table = Table(path, stem)
    english = stem == ENGLISH
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        errors.add(path, 0, None, "cannot read: %s" % (e.strerror or e))
        return None
    if not STEM_FORM.fullmatch(stem):
        errors.add(path, 0, None, "the file name must be the two-letter language code and '.txt'")
        return None

    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    table.last_line = len(lines)
    for number, raw in enumerate(lines, start=1):
        if raw.endswith(b"\r"):
            raw = raw[:-1]
        try:
            line = raw.decode("utf-8")
        except UnicodeDecodeError as e:
            errors.add(path, number, None, "not valid UTF-8 (byte %d)" % (e.start + 1))
            continue
        if not line.strip() or line.startswith("#"):
            continue
        if line.startswith("@"):
            if table.rows:
                errors.add(path, number, None, "header line after the first row")
                continue
            read_header(table, number, line, errors)
            continue
        fields = line.split("\t")
        key_index = 1 if english else 0
        key = fields[key_index] if len(fields) > key_index else ""
        if english:
            if len(fields) not in (2, 3):
                errors.add(path, number, key or None, "expected id, key and text separated by tabs")
                continue
            if not fields[0].isascii() or not fields[0].isdigit():
                errors.add(path, number, key or None, "id '%s' is not a number" % fields[0])
                continue
            text_id = int(fields[0])
        else:
            if len(fields) != 2:
                errors.add(path, number, key or None, "expected key and text separated by one tab")
                continue
            text_id = None
        if not KEY_FORM.fullmatch(key):
            errors.add(path, number, None, "'%s' is not a key (TXT_ and letters, digits, underscores)" % key)
            continue
        text = None
        if len(fields) == key_index + 2:
            raw_text = fields[key_index + 1]
            bad = sorted({c for c in raw_text if c in INVISIBLE})
            if bad:
                errors.add(path, number, key, "write %s as %s so it can be seen"
                           % (", ".join("U+%04X" % ord(c) for c in bad),
                              ", ".join("\\u%04X" % ord(c) for c in bad)))
                continue
            try:
                text = unescape(raw_text)
            except DataError as e:
                errors.add(path, number, key, str(e))
                continue
        elif not english:
            errors.add(path, number, key, "row without a text")
            continue
        table.rows.append(Row(number, key, text, text_id))

    if table.class_name is None:
        errors.add(path, 1, None, "no '@class' header")
    if table.language is None:
        errors.add(path, 1, None, "no '@language' header")
    expected_class = "Trn" + stem.capitalize()
    if table.class_name is not None and table.class_name != expected_class:
        errors.add(path, 1, None, "class '%s' must be named '%s' after the file" % (table.class_name, expected_class))
    if table.language is not None and (table.language == 0) != english:
        errors.add(path, 1, None, "language code 0 belongs to the English file only")
    if english and (table.letters or table.linefeeds or table.partial):
        errors.add(path, 1, None, "the English file declares no letters, line-feed exceptions or 'partial'")
    return table


def read_header(table, number, line, errors):
    name, _, value = line[1:].partition(" ")
    value = value.strip()
    path = table.path
    if name == "class":
        if not re.fullmatch(r"Trn[A-Z][a-z]", value):
            errors.add(path, number, None, "class name '%s' is not of the form TrnXx" % value)
        table.class_name = value
    elif name == "language":
        if not value.isascii() or not value.isdigit() or int(value) not in LANGUAGE_CODES:
            errors.add(path, number, None, "language code '%s' is not one of %s"
                       % (value, ", ".join(str(c) for c in sorted(LANGUAGE_CODES))))
            return
        table.language = int(value)
    elif name == "letters":
        try:
            letters = unescape(value.replace(" ", ""))
        except DataError as e:
            errors.add(path, number, None, str(e))
            return
        for c in letters:
            if c.isascii() or ord(c) < 0xA0:
                errors.add(path, number, None, "declared letter U+%04X is ASCII or a control character" % ord(c))
        table.letters = letters
    elif name == "linefeeds":
        for key in value.split():
            if not KEY_FORM.fullmatch(key):
                errors.add(path, number, None, "'%s' is not a key" % key)
            else:
                table.linefeeds[key] = number
    elif name == "partial":
        if value:
            errors.add(path, number, None, "'@partial' takes no value")
        table.partial = True
    else:
        errors.add(path, number, None, "unknown header '@%s'" % name)


def key_bytes(key):
    return key.encode("ascii")


def placeholders(text):
    return [int(m.group(1)) for m in PLACEHOLDER.finditer(text)]


def fields_of(text):
    return sorted(m.group(1) for m in FIELD.finditer(text))


def check_text(table, row, reference, errors):
    """Checks one text; reference is the English text of the key (None for English)."""
    path, line, key, text = table.path, row.line, row.key, row.text
    if text == "":
        errors.add(path, line, key, "empty text")
        return
    if text[0].isspace() or text[-1].isspace():
        errors.add(path, line, key, "text begins or ends with white space")
    controls = sorted({c for c in text if c != "\n" and (ord(c) < 0x20 or 0x7F <= ord(c) < 0xA0)})
    if controls:
        errors.add(path, line, key, "control character %s" % ", ".join("U+%04X" % ord(c) for c in controls))
    foreign = sorted({c for c in text if ord(c) >= 0xA0 and c not in table.letters})
    if foreign:
        errors.add(path, line, key, "letter %s is not declared in '@letters'"
                   % ", ".join("'%s' (U+%04X)" % (c, ord(c)) for c in foreign))

    stray = [c for c in FIELD.sub("", text) if c in "{}"]
    unknown = [f for f in fields_of(text) if f not in FIELDS]
    if stray or unknown:
        errors.add(path, line, key, "braces only around the fields %s" % ", ".join("{%s}" % f for f in FIELDS))

    marks = placeholders(text)
    if len(set(marks)) != len(marks):
        errors.add(path, line, key, "placeholder used twice")
    elif marks != sorted(marks):
        errors.add(path, line, key, "placeholders out of order (%%1 must come before %%2)")

    tags = UNDERLINE.findall(text)
    if any(tag != ("<u>" if i % 2 == 0 else "</u>") for i, tag in enumerate(tags)) or len(tags) % 2:
        errors.add(path, line, key, "unpaired <u> or </u>")
    if OTHER_MARKUP.search(UNDERLINE.sub("", text)):
        errors.add(path, line, key, "mark-up other than <u> and </u>")

    if reference is None:
        return
    if sorted(marks) != sorted(placeholders(reference)):
        errors.add(path, line, key, "placeholders %s differ from the English text's %s"
                   % (describe_marks(marks), describe_marks(placeholders(reference))))
    if len(tags) != len(UNDERLINE.findall(reference)):
        errors.add(path, line, key, "%d <u>/</u> tags where the English text has %d"
                   % (len(tags), len(UNDERLINE.findall(reference))))
    if fields_of(text) != fields_of(reference):
        errors.add(path, line, key, "fields %s differ from the English text's %s"
                   % (fields_of(text), fields_of(reference)))
    feeds, english_feeds = text.count("\n"), reference.count("\n")
    if key in table.linefeeds:
        if feeds == english_feeds:
            errors.add(path, line, key, "declared in '@linefeeds' but has the English text's %d line feeds" % feeds)
    elif feeds != english_feeds:
        errors.add(path, line, key, "%d line feeds where the English text has %d (declare it in '@linefeeds')"
                   % (feeds, english_feeds))


def describe_marks(marks):
    return "(" + " ".join("%%%d" % m for m in marks) + ")" if marks else "(none)"


def check_english(table, errors):
    seen_keys = {}
    previous = None
    for row in table.rows:
        if row.key in seen_keys:
            errors.add(table.path, row.line, row.key, "key written twice (first on line %d)" % seen_keys[row.key])
            continue
        seen_keys[row.key] = row.line
        if previous is not None:
            if row.id <= previous.id:
                errors.add(table.path, row.line, row.key, "id %d does not follow id %d" % (row.id, previous.id))
            elif key_bytes(row.key) <= key_bytes(previous.key):
                errors.add(table.path, row.line, row.key,
                           "ids must rise with the byte order of the keys, but this key sorts before %s (id %d)"
                           % (previous.key, previous.id))
        previous = row
        if row.text is not None:
            check_text(table, row, None, errors)


def check_translation(table, english, errors):
    vocabulary = {row.key: row for row in english.rows}
    written = {}
    for row in table.rows:
        base = vocabulary.get(row.key)
        if base is None:
            errors.add(table.path, row.line, row.key, "unknown key (not in %s)" % os.path.basename(english.path))
            continue
        if base.text is None:
            errors.add(table.path, row.line, row.key, "key without an English text; no table writes it")
            continue
        if row.key in written:
            errors.add(table.path, row.line, row.key, "key written twice (first on line %d)" % written[row.key].line)
            continue
        row.id = base.id
        written[row.key] = row
        check_text(table, row, base.text, errors)

    ordered = [r for r in table.rows if r.id is not None and written.get(r.key) is r]
    for before, after in zip(ordered, ordered[1:]):
        if after.id < before.id:
            errors.add(table.path, after.line, after.key,
                       "rows must follow the English order (byte order of the keys); this one comes before %s"
                       % before.key)
            break

    for key, line in table.linefeeds.items():
        if key not in written:
            errors.add(table.path, line, key, "declared in '@linefeeds' but the table has no row for it")

    if not table.partial:
        for base in english.texts:
            if base.key not in written:
                following = [r for r in ordered if r.id > base.id]
                line = following[0].line if following else table.last_line + 1
                errors.add(table.path, line, base.key, "missing (every English key needs a row unless '@partial')")


def read_folder(folder, errors):
    try:
        names = sorted(n for n in os.listdir(folder) if n.endswith(".txt"))
    except OSError as e:
        raise DataError("cannot read %s: %s" % (folder, e.strerror or e))
    if ENGLISH + ".txt" not in names:
        raise DataError("%s: no English file '%s.txt'" % (folder, ENGLISH))
    names.remove(ENGLISH + ".txt")
    english = read_table(os.path.join(folder, ENGLISH + ".txt"), errors)
    tables = [read_table(os.path.join(folder, n), errors) for n in names]
    if english is None:
        return None, []
    check_english(english, errors)
    tables = [t for t in tables if t is not None]
    codes = {english.language: english}
    for table in tables:
        if table.language in codes and table.language is not None:
            errors.add(table.path, 1, None, "language code %d is also used by %s"
                       % (table.language, os.path.basename(codes[table.language].path)))
        codes[table.language] = table
        check_translation(table, english, errors)
    return english, tables


# ---------------------------------------------------------------- output

def c_literal(text):
    """A C++ string literal of the UTF-8 bytes of text (octal escapes, never greedy)."""
    out = ['"']
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch == '"' or ch == "\\":
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\n")
        elif 0x20 <= byte < 0x7F and ch != "?":
            out.append(ch)
        else:
            out.append("\\%03o" % byte)
    out.append('"')
    return "".join(out)


def substitute(text, values):
    return FIELD.sub(lambda m: values[m.group(1)], text)


BANNER = "// Generated by gentexttables.py from the text data files; do not edit.\n"


def class_header(table):
    return (BANNER +
            "#pragma once\n\n"
            "#include \"services/text/itrn.h\"\n\n"
            "namespace torvane {\n\n"
            "class %(cls)s final : public ITrn {\n"
            "public:\n"
            "    %(cls)s() = default;\n"
            "    ~%(cls)s() override;\n\n"
            "    void loadUnits(std::map<int, QString>& units) override;\n"
            "    void loadTexts(std::map<int, QString>& texts) override;\n"
            "};\n\n"
            "}  // namespace torvane\n") % {"cls": table.class_name}


def class_source(table, values):
    english = table.stem == ENGLISH
    out = [BANNER,
           "#include \"trn%s.h\"\n\n" % table.stem,
           "#include \"textids.h\"\n"]
    if english:
        out.append("#include \"obd/framework/measurementunitlabels.h\"\n")
    out.append("\n#include <QByteArrayView>\n\nnamespace torvane {\n\n")
    out.append("%s::~%s() = default;\n\n" % (table.class_name, table.class_name))
    if english:
        out.append("// The unit labels, one per MeasurementUnit code, from the table the bridge\n"
                   "// library shares.\n"
                   "void %s::loadUnits(std::map<int, QString>& units)\n{\n"
                   "    for (std::size_t id = 0; id < obd::kMeasurementUnitLabels.size(); ++id) {\n"
                   "        const std::string_view label = obd::kMeasurementUnitLabels[id];\n"
                   "        units[static_cast<int>(id)] =\n"
                   "            QString::fromUtf8(QByteArrayView(label.data(), static_cast<qsizetype>(label.size())));\n"
                   "    }\n}\n\n" % table.class_name)
    else:
        out.append("// Unit labels are English in every language.\n"
                   "void %s::loadUnits(std::map<int, QString>&)\n{\n}\n\n" % table.class_name)
    out.append("// %d texts, in ascending id.\n" % len(table.texts))
    out.append("void %s::loadTexts(std::map<int, QString>& m)\n{\n" % table.class_name)
    for row in sorted(table.texts, key=lambda r: r.id):
        text = substitute(row.text, values)
        out.append("    m[%s] = QString::fromUtf8(QByteArrayView(%s, %d));\n"
                   % (row.key, c_literal(text), len(text.encode("utf-8"))))
    out.append("}\n\n}  // namespace torvane\n")
    return "".join(out)


def text_ids_header(english):
    out = [BANNER,
           "#pragma once\n\n",
           "namespace torvane {\n\n",
           "// The id of every key of the text vocabulary, for tr(TXT_...). Ids rise with\n",
           "// the byte order of the keys; keys without a text have an id as well.\n",
           "enum TextId : int {\n"]
    for row in english.rows:
        out.append("    %s = %d,%s\n" % (row.key, row.id, "" if row.text is not None else "  // no text"))
    out.append("};\n\n}  // namespace torvane\n")
    return "".join(out)


def text_keys_header():
    return (BANNER +
            "#pragma once\n\n"
            "#include <cstddef>\n\n"
            "namespace torvane {\n\n"
            "// One key of the text vocabulary and its text id.\n"
            "struct TextKey {\n"
            "    const char* key;\n"
            "    int id;\n"
            "};\n\n"
            "// Every key, in ascending byte order of the keys (and so of the ids).\n"
            "const TextKey* textKeys();\n"
            "std::size_t textKeyCount();\n\n"
            "}  // namespace torvane\n")


def text_keys_source(english):
    out = [BANNER,
           "#include \"textkeys.h\"\n\n",
           "namespace torvane {\n\nnamespace {\n\n",
           "constexpr TextKey kTextKeys[] = {\n"]
    for row in english.rows:
        out.append("    {%s, %d},\n" % (c_literal(row.key), row.id))
    out.append("};\n\n}  // namespace\n\n"
               "const TextKey* textKeys()\n{\n    return kTextKeys;\n}\n\n"
               "std::size_t textKeyCount()\n{\n    return sizeof(kTextKeys) / sizeof(kTextKeys[0]);\n}\n\n"
               "}  // namespace torvane\n")
    return "".join(out)


def text_tables_header():
    return (BANNER +
            "#pragma once\n\n"
            "#include \"services/text/itrn.h\"\n\n"
            "#include <memory>\n\n"
            "namespace torvane {\n\n"
            "// The text table of a language code of the settings, or null for English\n"
            "// (code 0), an unknown code or a language without a table.\n"
            "std::unique_ptr<ITrn> createTextTable(int languageCode);\n\n"
            "}  // namespace torvane\n")


def text_tables_source(tables):
    out = [BANNER, "#include \"texttables.h\"\n\n"]
    for table in sorted(tables, key=lambda t: t.stem):
        out.append("#include \"trn%s.h\"\n" % table.stem)
    out.append("\nnamespace torvane {\n\n"
               "std::unique_ptr<ITrn> createTextTable(int languageCode)\n{\n"
               "    switch (languageCode) {\n")
    for table in sorted(tables, key=lambda t: t.language):
        out.append("    case %d:\n        return std::make_unique<%s>();\n" % (table.language, table.class_name))
    out.append("    default:\n        return nullptr;\n    }\n}\n\n}  // namespace torvane\n")
    return "".join(out)


def write_if_changed(path, content):
    data = content.encode("utf-8")
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    folder = os.path.dirname(path)
    fd, temporary = tempfile.mkstemp(dir=folder, prefix=".gentexttables-")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def generate(english, tables, out, values):
    os.makedirs(out, exist_ok=True)
    files = {
        "textids.h": text_ids_header(english),
        "textkeys.h": text_keys_header(),
        "textkeys.cpp": text_keys_source(english),
        "texttables.h": text_tables_header(),
        "texttables.cpp": text_tables_source(tables),
    }
    for table in [english] + tables:
        files["trn%s.h" % table.stem] = class_header(table)
        files["trn%s.cpp" % table.stem] = class_source(table, values)
    for name, content in files.items():
        write_if_changed(os.path.join(out, name), content)


def main(argv):
    parser = argparse.ArgumentParser(description="Checks the text data files and generates the text tables.")
    parser.add_argument("data", help="folder of the data files")
    parser.add_argument("--check", action="store_true", help="only check the data files")
    parser.add_argument("--out", help="folder of the generated sources")
    parser.add_argument("--support-email", default="support@obdtorvane.invalid")
    parser.add_argument("--web-host", default="www.obdtorvane.invalid")
    args = parser.parse_args(argv)
    if not args.check and not args.out:
        parser.error("--out is required unless --check is given")

    values = {"support_email": args.support_email, "web_host": args.web_host}
    for name, value in values.items():
        if not FIELD_VALUE_FORMS[name].fullmatch(value):
            print("gentexttables.py: '%s' is not a valid %s" % (value, name.replace("_", " ")), file=sys.stderr)
            return 1

    errors = Errors()
    try:
        english, tables = read_folder(args.data, errors)
    except DataError as e:
        print("gentexttables.py: %s" % e, file=sys.stderr)
        return 1
    if errors.messages:
        for message in errors.messages:
            print(message, file=sys.stderr)
        print("gentexttables.py: %d error(s); no tables written" % len(errors.messages), file=sys.stderr)
        return 1

    if args.check:
        for table in [english] + tables:
            print("%s %d texts ok" % (table.stem, len(table.texts)))
        return 0
    generate(english, tables, args.out, values)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
