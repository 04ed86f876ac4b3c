"""A terminal's settings by name: the list that termios.tcgetattr gives,
compared field by field, so that a failure names each flag and control
character that differs (icanon, echo, VMIN...) as the comparison of an
output names the bytes that differ. Flags are named as stty names them."""

import termios

# The flags of each field of the settings list, by the field's place in it.
# Python's termios lacks a few of Linux's; their values are Linux's.
LINUX_ONLY = {"IUTF8": 0o40000, "EXTPROC": 0o200000}
FLAG_NAMES = {
    0: ("iflag", ["IGNBRK", "BRKINT", "IGNPAR", "PARMRK", "INPCK", "ISTRIP", "INLCR", "IGNCR",
                  "ICRNL", "IUCLC", "IXON", "IXANY", "IXOFF", "IMAXBEL", "IUTF8"]),
    1: ("oflag", ["OPOST", "OLCUC", "ONLCR", "OCRNL", "ONOCR", "ONLRET", "OFILL", "OFDEL",
                  "NLDLY", "CRDLY", "TABDLY", "BSDLY", "VTDLY", "FFDLY"]),
    2: ("cflag", ["CSIZE", "CSTOPB", "CREAD", "PARENB", "PARODD", "HUPCL", "CLOCAL", "CBAUD",
                  "CRTSCTS"]),
    3: ("lflag", ["ISIG", "ICANON", "XCASE", "ECHO", "ECHOE", "ECHOK", "ECHONL", "NOFLSH",
                  "TOSTOP", "ECHOCTL", "ECHOPRT", "ECHOKE", "FLUSHO", "PENDIN", "IEXTEN",
                  "EXTPROC"]),
}
SPEEDS = {4: "ispeed", 5: "ospeed"}
# The control characters, by their place in the settings' last field.
CHARACTERS = {getattr(termios, name): name for name in [
    "VINTR", "VQUIT", "VERASE", "VKILL", "VEOF", "VTIME", "VMIN", "VSWTC", "VSTART", "VSTOP",
    "VSUSP", "VEOL", "VREPRINT", "VDISCARD", "VWERASE", "VLNEXT", "VEOL2"]}
# The two that are counts, not characters.
COUNTS = {termios.VMIN, termios.VTIME}


def flag_value(name):
    """The bits of flag 'name' (ICANON...), from termios or LINUX_ONLY."""
    return getattr(termios, name, LINUX_ONLY.get(name, 0))


def character(value, index):
    """Control character 'index' of value 'value' as stty shows it: ^C, ^?,
    undef, or a count for VMIN and VTIME."""
    if index in COUNTS:
        return str(value)
    if value == 0:
        return "undef"
    if value == 0x7F:
        return "^?"
    return f"^{chr(value + 0x40)}" if value < 0x20 else chr(value)


def as_number(value):
    """A control character of the settings list as a number: tcgetattr
    gives VMIN and VTIME as numbers in non-canonical mode, else each as a
    byte."""
    return value if isinstance(value, int) else value[0]


def differences(expected, actual):
    """What differs between the termios settings 'expected' and 'actual',
    one phrase each: "icanon off, expected on", "VMIN 0, expected 1"."""
    found = []
    for field, (field_name, names) in FLAG_NAMES.items():
        named = 0
        for name in names:
            bits = flag_value(name)
            named |= bits
            want, got = expected[field] & bits, actual[field] & bits
            if want == got:
                continue
            if bits & (bits - 1):  # a field of several bits (CSIZE, CBAUD...): its value
                found.append(f"{name.lower()} {got:#x}, expected {want:#x}")
            else:
                found.append(f"{name.lower()} {'on' if got else 'off'}, "
                             f"expected {'on' if want else 'off'}")
        want, got = expected[field] & ~named, actual[field] & ~named
        if want != got:
            found.append(f"{field_name}'s unnamed bits {got:#x}, expected {want:#x}")
    for field, name in SPEEDS.items():
        if expected[field] != actual[field]:
            found.append(f"{name} {actual[field]}, expected {expected[field]}")
    for index, (want, got) in enumerate(zip(expected[6], actual[6])):
        want, got = as_number(want), as_number(got)
        if want != got:
            name = CHARACTERS.get(index, f"control character {index}")
            found.append(f"{name} {character(got, index)}, expected {character(want, index)}")
    return found


def check_settings(expected, actual, what):
    """Fail unless the termios settings 'actual' are 'expected', naming each
    flag and control character that differs; 'what' says which settings
    these are ("the terminal's settings after the key")."""
    found = differences(expected, actual)
    if found:
        raise AssertionError(f"{what}: " + "; ".join(found))
