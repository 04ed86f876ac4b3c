"""The Debian package's version is a release of the program's: debian/rules
takes a changelog entry whose upstream version is the VERSION that
project() gives in CMakeLists.txt, or that VERSION with the suffixes
Debian's own workflows add (a binNMU's, a backport's, a stable update's, a
non-maintainer upload's), and refuses, before it does anything and at every
target, any other upstream version, naming the two. It is tried on copies
of the two files beside a changelog of the test's own, with make's dry run,
which reads the rules and runs nothing."""

import re
import shutil

import pytest

from sq_stack_testing.program import run
from sq_stack_testing.settings import setting

PROJECT_VERSION = re.compile(r"^project\(sq_stack VERSION ([0-9.]+) ", re.MULTILINE)


def program_version():
    """The VERSION given to project() in the project's CMakeLists.txt."""
    with open(setting("SQ_STACK_CMAKELISTS"), encoding="utf-8") as f:
        found = PROJECT_VERSION.search(f.read())
    assert found, f"no {PROJECT_VERSION.pattern} in {setting('SQ_STACK_CMAKELISTS')}"
    return found.group(1)


def next_patch(version):
    """'version' with its last number one higher: 1.0.0 gives 1.0.1."""
    *rest, last = version.split(".")
    return ".".join([*rest, str(int(last) + 1)])


# The targets tried: the one every build runs first, and a build's.
TARGETS = ["clean", "build", "binary"]


def rules_on(version, folder, target):
    """`make -n TARGET` with debian/rules, in 'folder', a tree whose
    changelog's latest entry is for 'version': the finished run."""
    (folder / "debian").mkdir(exist_ok=True)
    shutil.copy(setting("SQ_STACK_DEBIAN_RULES"), folder / "debian" / "rules")
    shutil.copy(setting("SQ_STACK_CMAKELISTS"), folder / "CMakeLists.txt")
    (folder / "debian" / "changelog").write_text(
        f"sq-stack ({version}) unstable; urgency=medium\n\n  * A change.\n\n"
        f" -- Jane Doe <jane@example.org>  Tue, 22 Dec 2026 07:00:00 +0000\n", encoding="utf-8")
    return run(["make", "-f", "debian/rules", "-n", target], cwd=folder, text=True)


@pytest.fixture(autouse=True)
def debian_tools():
    """Skip where there is no debian/, or none of Debian's tools that read
    debian/rules (dpkg-dev and make), which only a Debian build uses."""
    if not setting("SQ_STACK_DEBIAN_RULES", ""):
        pytest.skip("a tree without debian/ has no debian/rules")
    if not (shutil.which("dpkg-parsechangelog") and shutil.which("make")):
        pytest.skip("debian/rules is read by dpkg-dev's tools and make, which are not here")


# Each case: the package version that a changelog entry gives, made from
# the program's, which the rules take.
RELEASES = [
    pytest.param(lambda v: v, id="the program's own"),
    pytest.param(lambda v: f"{v}+b1", id="a binNMU's, dch --bin-nmu"),
    pytest.param(lambda v: f"{v}~bpo12+1", id="a backport's, dch --bpo"),
    pytest.param(lambda v: f"{v}+deb12u1", id="a stable update's"),
    pytest.param(lambda v: f"{v}~deb12u1", id="a stable update's before a newer release's"),
    pytest.param(lambda v: f"{v}+nmu1", id="a non-maintainer upload's, dch --nmu"),
    pytest.param(lambda v: f"{v}~bpo12+1+b1", id="a binNMU of a backport"),
    pytest.param(lambda v: f"{v}+deb12u1+b2", id="the second binNMU of a stable update"),
]


@pytest.mark.parametrize("make_version", RELEASES)
def test_a_release_of_the_programs_version_builds(make_version, tmp_path):
    for target in TARGETS:
        result = rules_on(make_version(program_version()), tmp_path, target)
        assert result.returncode == 0, f"make -n {target}: {result.stderr}"
        assert f"dh {target}" in result.stdout, f"make -n {target} went on to dh"


# Each case: the package version that a changelog entry gives, made from
# the program's, and the upstream version it is a release of, which is
# another.
OTHER_VERSIONS = [
    pytest.param(next_patch, next_patch, id="the next one, dch -i"),
    pytest.param(lambda v: f"1:{next_patch(v)}", next_patch, id="another one after an epoch"),
    pytest.param(lambda v: f"{next_patch(v)}+b1", next_patch, id="a binNMU of another one"),
    pytest.param(lambda v: f"{v}.1", lambda v: f"{v}.1", id="one that starts with the program's"),
    pytest.param(lambda v: f"{v}~rc1", lambda v: f"{v}~rc1", id="a release candidate before it"),
    pytest.param(lambda v: f"{v}+git20270104", lambda v: f"{v}+git20270104",
                 id="a snapshot after it"),
]


@pytest.mark.parametrize("make_version, make_release", OTHER_VERSIONS)
def test_another_upstream_version_is_refused_naming_both(make_version, make_release, tmp_path):
    version = program_version()
    upstream = make_version(version).split(":")[-1]
    release = make_release(version)
    named = upstream if upstream == release else f"{upstream} (a release of version {release})"
    for target in TARGETS:
        result = rules_on(make_version(version), tmp_path, target)
        assert result.returncode != 0, f"make -n {target} refused"
        assert "dh " not in result.stdout, f"make -n {target} refused before dh runs"
        assert (f"debian/changelog is for version {named}, but the program's, project() in "
                f"CMakeLists.txt, is {version}") in result.stderr, f"make -n {target}: {result.stderr}"
