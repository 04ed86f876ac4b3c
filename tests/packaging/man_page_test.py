"""The man page carries the release's date, kept in debian/changelog alone:
configuring writes the day of its latest entry (in UTC) into the .TH line
of the build's copy of doc/sq_stack.1, and changes nothing else. A tree
without debian/ still configures, and dates the page by SOURCE_DATE_EPOCH,
or not at all."""

import email.utils
import os
import shutil
from datetime import datetime, timezone

import pytest

from sq_stack_testing.program import run
from sq_stack_testing.settings import setting

# What a configure of the program needs of the project's files.
PROJECT_PARTS = ["CMakeLists.txt", "cmake", "doc", "src"]


def th_date(lines):
    """The date on the .TH line among 'lines', and the line's index."""
    index = next(i for i, line in enumerate(lines) if line.startswith(".TH "))
    fields = lines[index].split(" ")
    return fields[3].strip('"'), index


def lines_of(path):
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


def test_the_built_page_is_the_documents_with_the_changelogs_day():
    path = setting("SQ_STACK_CHANGELOG", "")
    if not path:
        pytest.skip("a tree without debian/ has no changelog")
    if not setting("SQ_STACK_MAN_PAGE", ""):
        pytest.skip("the Windows build makes no man page")
    trailer = next(line for line in lines_of(path) if line.startswith(" -- "))
    signed = email.utils.parsedate_to_datetime(trailer.split(">  ", 1)[1])
    built = lines_of(setting("SQ_STACK_MAN_PAGE"))
    source = lines_of(os.path.join(setting("SQ_STACK_SOURCE_DIR"), "doc", "sq_stack.1"))
    date, index = th_date(built)
    assert date == signed.astimezone(timezone.utc).date().isoformat(), built[index]
    built[index] = source[index]
    differ = next((i for i, (b, s) in enumerate(zip(built, source)) if b != s),
                  None if len(built) == len(source) else min(len(built), len(source)))
    assert differ is None, (
        f"the built page is doc/sq_stack.1 but for its date; they first differ at line "
        f"{differ + 1} (a build configures anew after a change to the page): "
        f"{built[differ:differ + 1]!r} built, {source[differ:differ + 1]!r} in doc/")


# Each case: SOURCE_DATE_EPOCH (None: unset) and the page's date.
WITHOUT_DEBIAN = [
    pytest.param("1799083952", "2027-01-04", id="SOURCE_DATE_EPOCH's day"),
    pytest.param(None, "", id="no date without SOURCE_DATE_EPOCH"),
]


@pytest.mark.parametrize("epoch, date", WITHOUT_DEBIAN)
def test_a_tree_without_debian_configures_and_dates_its_page(epoch, date, tmp_path):
    tree = tmp_path / "tree"
    tree.mkdir()
    for part in PROJECT_PARTS:
        source = os.path.join(setting("SQ_STACK_SOURCE_DIR"), part)
        if os.path.isdir(source):
            shutil.copytree(source, tree / part)
        else:
            shutil.copy(source, tree / part)
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    if epoch is not None:
        env["SOURCE_DATE_EPOCH"] = epoch
        assert datetime.fromtimestamp(int(epoch), timezone.utc).date().isoformat() == date
    result = run([setting("SQ_STACK_CMAKE"), "-S", str(tree), "-B", str(tree / "build"),
                  "-DBUILD_TESTING=OFF"], text=True, env=env)
    assert result.returncode == 0, result.stderr
    assert th_date(lines_of(tree / "build" / "sq_stack.1"))[0] == date
