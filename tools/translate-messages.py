#!/usr/bin/env python3
"""Makes the messages table translatable and refreshes the English catalogue.

Rewrites every Japanese literal of platform/Messages.cpp into a translatable one, in place:
  QStringLiteral("...") inside a function     -> QCoreApplication::translate("Group", "...")
  const QString Name = QStringLiteral("...");  -> const TranslatedText Name{"Group", QT_TRANSLATE_NOOP(...)};
  const char* const Name = "...";              -> the same, and its declaration in Messages.h
where Group is the namespace the message stands in. Literals of plain ASCII (the window title, the
version line) are left alone. Then runs lupdate over the table into translations/qwplayer_en.ts,
which keeps every English text already written, and prints how many entries still need one.
Safe to run again: what is converted already is left as it is.

    tools/translate-messages.py            # rewrite and refresh
    tools/translate-messages.py --check    # only report; exit 1 when something is left to do
"""
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.join(ROOT, "platform", "Messages.cpp")
HEADER = os.path.join(ROOT, "platform", "Messages.h")
CATALOGUE = os.path.join(ROOT, "translations", "qwplayer_en.ts")

LITERALS = r'((?:"(?:[^"\\\n]|\\.)*"\s*)+)'
NAMESPACE = re.compile(r"^namespace (\w+)\s*$")
END_NAMESPACE = re.compile(r"^\} // namespace (\w+)")
GLOBAL_QSTRING = re.compile(r"^const QString (\w+) =\s*QStringLiteral\(\s*" + LITERALS + r"\);", re.M)
GLOBAL_CHARS = re.compile(r"^const char\* const (\w+) =\s*" + LITERALS + r";", re.M)
LITERAL_CALL = re.compile(r"QStringLiteral\(\s*" + LITERALS + r"\)")


def non_ascii(literals):
    return any(ord(c) > 127 for c in literals)


def groups_of(text):
    """The namespace each offset of the text stands in."""
    spans = []
    current, start = None, 0
    offset = 0
    for line in text.splitlines(keepends=True):
        m = NAMESPACE.match(line)
        if m:
            current, start = m.group(1), offset
        elif END_NAMESPACE.match(line) and current:
            spans.append((start, offset, current))
            current = None
        offset += len(line)
    return lambda at: next((g for s, e, g in spans if s <= at < e), None)


def rewrite_source(text):
    converted = []  # the globals whose type changes
    group_at = groups_of(text)

    def global_rewrite(m):
        name, literals = m.group(1), m.group(2).rstrip()
        group = group_at(m.start())
        if not group or not non_ascii(literals):
            return m.group(0)
        converted.append((group, name))
        return 'const TranslatedText %s{"%s", QT_TRANSLATE_NOOP("%s", %s)};' % (name, group, group, literals)

    text = GLOBAL_QSTRING.sub(global_rewrite, text)
    group_at = groups_of(text)
    text = GLOBAL_CHARS.sub(global_rewrite, text)
    group_at = groups_of(text)

    def call_rewrite(m):
        literals = m.group(1).rstrip()
        group = group_at(m.start())
        if not group or not non_ascii(literals):
            return m.group(0)
        return 'QCoreApplication::translate("%s", %s)' % (group, literals)

    text = LITERAL_CALL.sub(call_rewrite, text)
    if "QCoreApplication::translate" in text and "#include <QCoreApplication>" not in text:
        last = list(re.finditer(r'^#include ".*"\n', text, re.M))[-1]
        text = text[:last.end()] + "\n#include <QCoreApplication>\n" + text[last.end():]
    return text, converted


def rewrite_header(text, converted):
    for group, name in converted:
        group_at = groups_of(text)
        pattern = re.compile(r"^extern const (?:QString|char\* const) %s;" % re.escape(name), re.M)
        text = pattern.sub(
            lambda m: ("extern const TranslatedText %s;" % name) if group_at(m.start()) == group else m.group(0),
            text)
    return text


def leftovers(text):
    """Japanese literals that no rule converted: they would stay Japanese in the English interface."""
    left = []
    for number, line in enumerate(text.splitlines(), 1):
        stripped = line.strip()
        if stripped.startswith("//") or "translate(" in line or "QT_TRANSLATE_NOOP" in line:
            continue
        for literal in re.findall(r'"(?:[^"\\]|\\.)*"', line):
            if non_ascii(literal):
                left.append((number, literal))
    # continuation lines of a converted call are fine: look at whole statements instead
    statements = re.split(r";\s*\n", text)
    real = []
    for number, literal in left:
        for statement in statements:
            if literal in statement and ("translate(" in statement or "QT_TRANSLATE_NOOP" in statement):
                break
        else:
            real.append((number, literal))
    return real


def lupdate():
    tool = os.environ.get("LUPDATE") or shutil.which("lupdate") or "/usr/lib/qt6/bin/lupdate"
    subprocess.run([tool, "-silent", "-no-obsolete", "-locations", "none", "-source-language", "ja_JP",
                    "-target-language", "en_US", SOURCE, "-ts", CATALOGUE], check=True)


def untranslated():
    missing = []
    for message in ET.parse(CATALOGUE).getroot().iter("message"):
        translation = message.find("translation")
        if translation is None or translation.get("type") in ("unfinished", "vanished", "obsolete") \
                or not "".join(translation.itertext()).strip():
            missing.append("".join(message.find("source").itertext()))
    return missing


def main():
    check = "--check" in sys.argv[1:]
    with open(SOURCE, encoding="utf-8") as f:
        source = f.read()
    with open(HEADER, encoding="utf-8") as f:
        header = f.read()
    new_source, converted = rewrite_source(source)
    # Every translatable global, converted now or by an earlier run, is declared as one.
    converted = re.findall(r'^const TranslatedText (\w+)\{\s*"(\w+)"', new_source, re.M)
    new_header = rewrite_header(header, [(group, name) for name, group in converted])
    changed = new_source != source or new_header != header
    if check:
        if changed:
            print("platform/Messages.cpp has literals to convert: run tools/translate-messages.py")
    else:
        with open(SOURCE, "w", encoding="utf-8") as f:
            f.write(new_source)
        with open(HEADER, "w", encoding="utf-8") as f:
            f.write(new_header)
        formatter = shutil.which("clang-format")
        if formatter:
            subprocess.run([formatter, "-i", SOURCE, HEADER], check=True, cwd=ROOT)
        lupdate()
    left = leftovers(new_source)
    for number, literal in left:
        print("platform/Messages.cpp:%d: a Japanese literal no rule converts: %s" % (number, literal))
    missing = untranslated() if os.path.exists(CATALOGUE) else ["(no catalogue)"]
    for text in missing:
        print("untranslated: %s" % text.replace("\n", "\\n")[:100])
    print("%d entries without English" % len(missing))
    return 1 if (check and changed) or left or missing else 0


if __name__ == "__main__":
    sys.exit(main())
