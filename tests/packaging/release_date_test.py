"""The packages' date when SOURCE_DATE_EPOCH is not set: the time in the
trailer of the changelog's latest entry, which cmake/release-date.cmake
reads without dpkg-parsechangelog. Each trailer date is read by CMake and,
apart from it, by Python's own reader of the same date format (RFC 5322);
the two must give the same second."""

import email.utils
import os
import subprocess
import tempfile

import pytest

from sq_stack_testing.settings import setting

TIMEOUT = 30  # seconds; cmake -P takes a few milliseconds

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


def release_date(changelog):
    """What cmake/release-date.cmake makes of the text 'changelog': the
    completed process of cmake -P, its date on the error stream."""
    with tempfile.TemporaryDirectory() as folder:
        changelog_path = os.path.join(folder, "changelog")
        with open(changelog_path, "w", encoding="utf-8") as f:
            f.write(changelog)
        script_path = os.path.join(folder, "date.cmake")
        with open(script_path, "w", encoding="utf-8") as f:
            f.write(SCRIPT)
        return subprocess.run(
            [setting("SQ_STACK_CMAKE"), f"-DRELEASE_DATE={setting('SQ_STACK_RELEASE_DATE')}",
             f"-DCHANGELOG={changelog_path}", "-P", script_path],
            capture_output=True, text=True, timeout=TIMEOUT, check=False)


def seconds_of(trailer_date):
    """The date 'trailer_date' in seconds since the epoch, as Python reads it."""
    return int(email.utils.parsedate_to_datetime(trailer_date).timestamp())


# Each case: a name and a trailer's date.
DATES = [
    ("the epoch", "Thu, 01 Jan 1970 00:00:00 +0000"),
    ("a leap day's last second, east of UTC", "Tue, 29 Feb 2000 23:59:59 +0800"),
    ("a day of one digit, half an hour west of UTC, after a century's February without a leap day",
     "Mon, 1 Mar 2100 00:00:00 -0530"),
    ("fields of 08 and 09, fourteen hours east", "Sat, 31 Dec 2039 12:08:09 +1400"),
    ("January, west of UTC", "Tue, 09 Jan 2024 08:09:08 -0900"),
    ("before the epoch", "Wed, 28 Feb 1900 10:00:00 +0000"),
]


@pytest.mark.parametrize("trailer_date", [case[1] for case in DATES],
                         ids=[case[0] for case in DATES])
def test_the_date_is_the_trailers_in_seconds_since_the_epoch(trailer_date):
    result = release_date(entry("1.0.0", trailer_date))
    assert result.returncode == 0, result.stderr
    assert int(result.stderr) == seconds_of(trailer_date)


def test_the_latest_entry_gives_the_date():
    changelog = (entry("1.1.0", "Sun, 07 Jun 2026 12:00:00 +0200") + "\n" +
                 entry("1.0.0", "Tue, 22 Dec 2026 07:00:00 +0000"))
    result = release_date(changelog)
    assert result.returncode == 0, result.stderr
    assert int(result.stderr) == seconds_of("Sun, 07 Jun 2026 12:00:00 +0200")


def test_the_projects_changelog_has_a_date():
    with open(setting("SQ_STACK_CHANGELOG"), encoding="utf-8") as f:
        changelog = f.read()
    trailer = next(line for line in changelog.splitlines() if line.startswith(" -- "))
    result = release_date(changelog)
    assert result.returncode == 0, result.stderr
    assert int(result.stderr) == seconds_of(trailer.split(">  ", 1)[1])


# Each case: a name, a changelog that gives no date, and what the error says.
NO_DATES = [
    ("no trailer", "sq-stack (1.0.0) unstable; urgency=medium\n\n  * A change.\n",
     "has no trailer line"),
    ("a trailer without its date", entry("1.0.0", ""), "has no trailer line"),
    ("a month that is none", entry("1.0.0", "Tue, 22 Dez 2026 07:00:00 +0000"), "names no month"),
]


@pytest.mark.parametrize("changelog, error", [case[1:] for case in NO_DATES],
                         ids=[case[0] for case in NO_DATES])
def test_a_changelog_without_a_date_stops_the_configure(changelog, error):
    result = release_date(changelog)
    assert result.returncode != 0
    assert error in result.stderr
