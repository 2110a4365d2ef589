"""Every option a program's --help lists is documented: in the OPTIONS section of its manual
page, and in the README. And the manual page documents no option that the program has not.

Usage: help_documented.py README PROGRAM MANPAGE [PROGRAM MANPAGE ...]"""
import re
import subprocess
import sys

# An option as a whole word: "--png" is not found inside "--png-at".
OPTION = r"(?<![\w-])%s(?![\w-])"


def help_options(program):
    """The options of the option lines of `program --help`: "  -h, --help   print ..."."""
    out = subprocess.run([program, "--help"], capture_output=True, timeout=120, check=True)
    options = []
    for line in out.stdout.decode("utf-8").splitlines():
        m = re.match(r"  (-\S+(?:, -\S+)*)(?: [A-Z]+)?(?:  |$)", line)
        if m:
            options += m.group(1).split(", ")
    return options


def man_options_section(path):
    """The OPTIONS section of a man(7) page, its escapes for the minus sign made plain."""
    text = open(path, encoding="utf-8").read().replace("\\-", "-")
    m = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", text, re.S | re.M)
    if not m:
        raise SystemExit("%s: no OPTIONS section" % path)
    return m.group(1)


readme = open(sys.argv[1], encoding="utf-8").read()
failures = []
pairs = sys.argv[2:]
for program, man in zip(pairs[0::2], pairs[1::2]):
    options = help_options(program)
    if len(options) < 2 or "--help" not in options:
        failures.append("%s --help: no option lines found in its output" % program)
    section = man_options_section(man)
    for option in options:
        if not re.search(OPTION % re.escape(option), section):
            failures.append("%s: %s is not in the OPTIONS section" % (man, option))
        if not re.search(OPTION % re.escape(option), readme):
            failures.append("README.md: %s of %s is not mentioned" % (option, program))
    # The options the page describes, each in a .TP entry's first line.
    described = set(re.findall(r"^\.TP\n\.\S+ (.*)$", section, re.M))
    for entry in described:
        for option in re.findall(r"(?<![\w-])--?[a-z][\w-]*", entry):
            if option not in options:
                failures.append("%s: %s is described but %s --help has no such option"
                                % (man, option, program))

for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
print("every option of --help is documented")
