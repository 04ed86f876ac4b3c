"""The archives' date when SOURCE_DATE_EPOCH is not set: the time in the
trailer of the changelog's latest entry, which cmake/release-date.cmake
reads without dpkg-parsechangelog; and the man page's, that time's day in
UTC. Each trailer date is read by CMake and, apart from it, by Python's own
reader of the same date format (RFC 5322); the two must give the same
second and the same day."""

import email.utils
import os
from datetime import timezone

import pytest

from sq_stack_testing.program import run
from sq_stack_testing.settings import setting

# Reads the changelog named by CHANGELOG and prints its date.
SCRIPT = """
include("${RELEASE_DATE}")
file(READ "${CHANGELOG}" changelog)
sq_stack_changelog_timestamp("${changelog}" seconds)
message("${seconds}")
"""


def entry(version, trailer_date):
    """One changelog entry for 'version', signed on 'trailer_date'."""
    return (f"sq-stack ({version}) unstable; urgency=medium\n\n  * A change.\n\n"
            f" -- Jane Doe <jane@example.org>  {trailer_date}\n")


def release_date(changelog, folder):
    """What cmake/release-date.cmake makes of the text 'changelog', its
    files in 'folder': the finished run of cmake -P, its date on the error
    stream."""
    changelog_path = folder / "changelog"
    changelog_path.write_text(changelog, encoding="utf-8")
    script_path = folder / "date.cmake"
    script_path.write_text(SCRIPT, encoding="utf-8")
    return run([setting("SQ_STACK_CMAKE"), f"-DRELEASE_DATE={setting('SQ_STACK_RELEASE_DATE')}",
                f"-DCHANGELOG={changelog_path}", "-P", str(script_path)], text=True)


def day_of(trailer_date):
    """The day of 'trailer_date' in UTC, YYYY-MM-DD, as Python reads it."""
    return email.utils.parsedate_to_datetime(trailer_date).astimezone(timezone.utc).date().isoformat()


def seconds_of(trailer_date):
    """The date 'trailer_date' in seconds since the epoch, as Python reads it."""
    return int(email.utils.parsedate_to_datetime(trailer_date).timestamp())


# Each case: a trailer's date.
DATES = [
    pytest.param("Thu, 01 Jan 1970 00:00:00 +0000", id="the epoch"),
    pytest.param("Tue, 29 Feb 2000 23:59:59 +0800", id="a leap day's last second, east of UTC"),
    pytest.param("Mon, 1 Mar 2100 00:00:00 -0530",
                 id="a day of one digit, half an hour west of UTC, "
                    "after a century's February without a leap day"),
    pytest.param("Sat, 31 Dec 2039 12:08:09 +1400", id="fields of 08 and 09, fourteen hours east"),
    pytest.param("Tue, 09 Jan 2024 08:09:08 -0900", id="January, west of UTC"),
    pytest.param("Wed, 28 Feb 1900 10:00:00 +0000", id="before the epoch"),
]


@pytest.mark.parametrize("trailer_date", DATES)
def test_the_date_is_the_trailers_in_seconds_since_the_epoch(trailer_date, tmp_path):
    result = release_date(entry("1.0.0", trailer_date), tmp_path)
    assert result.returncode == 0, result.stderr
    assert int(result.stderr) == seconds_of(trailer_date)


def test_the_latest_entry_gives_the_date(tmp_path):
    changelog = (entry("1.1.0", "Sun, 07 Jun 2026 12:00:00 +0200") + "\n" +
                 entry("1.0.0", "Tue, 22 Dec 2026 07:00:00 +0000"))
    result = release_date(changelog, tmp_path)
    assert result.returncode == 0, result.stderr
    assert int(result.stderr) == seconds_of("Sun, 07 Jun 2026 12:00:00 +0200")


def test_the_projects_changelog_has_a_date(tmp_path):
    path = setting("SQ_STACK_CHANGELOG", "")
    if not path:
        pytest.skip("a tree without debian/ has no changelog")
    with open(path, encoding="utf-8") as f:
        changelog = f.read()
    trailer = next(line for line in changelog.splitlines() if line.startswith(" -- "))
    result = release_date(changelog, tmp_path)
    assert result.returncode == 0, result.stderr
    assert int(result.stderr) == seconds_of(trailer.split(">  ", 1)[1])


# Each case: a changelog that gives no date, and what the error says.
NO_DATES = [
    pytest.param("sq-stack (1.0.0) unstable; urgency=medium\n\n  * A change.\n",
                 "has no trailer line", id="no trailer"),
    pytest.param(entry("1.0.0", ""), "has no trailer line", id="a trailer without its date"),
    pytest.param(entry("1.0.0", "Tue, 22 Dez 2026 07:00:00 +0000"), "names no month",
                 id="a month that is none"),
]


@pytest.mark.parametrize("changelog, error", NO_DATES)
def test_a_changelog_without_a_date_stops_the_packing(changelog, error, tmp_path):
    result = release_date(changelog, tmp_path)
    assert result.returncode != 0
    assert error in result.stderr


# Prints the man page's day for the seconds SECONDS, then what the
# environment's SOURCE_DATE_EPOCH is after it.
DAY_SCRIPT = """
include("${RELEASE_DATE}")
sq_stack_release_day("${SECONDS}" day)
message("${day} [$ENV{SOURCE_DATE_EPOCH}]")
"""


def release_day(seconds, folder, caller_epoch):
    """What cmake/release-date.cmake makes the day of 'seconds', run with
    SOURCE_DATE_EPOCH at 'caller_epoch' (None: unset): the finished run of
    cmake -P, the day and the variable after it on the error stream."""
    script_path = folder / "day.cmake"
    script_path.write_text(DAY_SCRIPT, encoding="utf-8")
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    if caller_epoch is not None:
        env["SOURCE_DATE_EPOCH"] = caller_epoch
    return run([setting("SQ_STACK_CMAKE"), f"-DRELEASE_DATE={setting('SQ_STACK_RELEASE_DATE')}",
                f"-DSECONDS={seconds}", "-P", str(script_path)], text=True, env=env)


# Each case: a trailer's date whose day in UTC is not always its own.
DAYS = [
    pytest.param("Mon, 04 Jan 2027 17:32:32 +0000", id="in UTC"),
    pytest.param("Sat, 01 Jan 2028 08:00:00 +1400", id="the day before in UTC, east of it"),
    pytest.param("Tue, 29 Feb 2028 20:00:00 -0530", id="the day after a leap day in UTC, west"),
    pytest.param("Thu, 01 Jan 1970 00:00:00 +0000", id="the epoch"),
]


@pytest.mark.parametrize("trailer_date", DAYS)
@pytest.mark.parametrize("caller_epoch", [None, "1700000000"], ids=["no SOURCE_DATE_EPOCH",
                                                                     "the caller's SOURCE_DATE_EPOCH"])
def test_the_man_pages_day_is_the_trailers_in_utc(trailer_date, caller_epoch, tmp_path):
    result = release_day(seconds_of(trailer_date), tmp_path, caller_epoch)
    assert result.returncode == 0, result.stderr
    assert result.stderr.strip() == f"{day_of(trailer_date)} [{caller_epoch or ''}]", \
        "the day, and the caller's SOURCE_DATE_EPOCH as it was"
