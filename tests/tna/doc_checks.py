"""What the tests of the documents share: the failures found so far, the
fenced code blocks of a document and its Markdown tables."""
import re

FAILURES = []


def check(condition, what):
    """Notes `what` as a failure unless `condition` holds."""
    if not condition:
        FAILURES.append(what)


def code_blocks(path, language):
    """The code blocks of a Markdown file fenced with ```language, in order."""
    with open(path) as f:
        return re.findall(r"^```" + language + r"\n(.*?)^```", f.read(), re.M | re.S)


def markdown_table(path, first_header):
    """The rows of the Markdown table whose first header cell is first_header."""
    rows, inside = [], False
    with open(path) as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if line.startswith("|") and cells[0] == first_header:
                inside = True
            elif inside and line.startswith("|"):
                if not set(cells[0]) <= set("-"):
                    rows.append(cells)
            elif inside:
                break
    return rows
