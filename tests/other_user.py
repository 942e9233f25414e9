"""Running a built program as another user (nobody), for the cases where the
file modes must hold: root ignores them.

The checkout, and so the build, may lie where nobody cannot reach it (a home
directory of mode 700), so the programs are copied first into a scratch
directory that nobody can enter and run:

    import other_user
    folder = other_user.programs(["build/ruleport", "build/ruleport-shell"])
    if isinstance(folder, other_user.Unavailable):
        self.skipTest(folder.reason)
    subprocess.run([os.path.join(folder, "ruleport"), ...],
                   preexec_fn=other_user.become_nobody)

The copies stand side by side, as in the build tree. They are removed at
the end of the test process.

Standard library only.
"""

import atexit
import os
import shutil
import subprocess
import tempfile

NOBODY = 65534


class Unavailable:
    """Why the programs cannot be run as nobody here."""

    def __init__(self, reason):
        self.reason = reason


def become_nobody():
    """For preexec_fn: the child drops every group and takes nobody's ids."""
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def programs(paths):
    """Copies the programs at paths into one directory that nobody can reach
    and run; returns that directory, or an Unavailable with the reason."""
    if os.geteuid() != 0:
        return Unavailable("only root can run a program as another user")
    folder = tempfile.mkdtemp(prefix="rp-as-nobody-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    os.chmod(folder, 0o755)
    for path in paths:
        copy = os.path.join(folder, os.path.basename(path))
        shutil.copy2(path, copy)
        os.chmod(copy, 0o755)
    # The temporary directory itself, or a folder above it, may still be
    # closed to nobody, or mounted noexec: a run of a copy of true says.
    probe = os.path.join(folder, "probe")
    shutil.copy2(shutil.which("true") or "/bin/true", probe)
    os.chmod(probe, 0o755)
    try:
        subprocess.run([probe], preexec_fn=become_nobody, cwd="/", check=True, timeout=30)
    except (OSError, subprocess.SubprocessError) as e:
        return Unavailable("nobody cannot run a program in %s: %s" % (folder, e))
    return folder


def made_user(name):
    """A system user of that name (and a group of its own), made for this
    test process and removed at its end; returns (uid, gid) or an
    Unavailable with the reason. A user of that name left by an earlier
    process is taken as it is."""
    if os.geteuid() != 0:
        return Unavailable("only root can make a user")
    import pwd
    try:
        entry = pwd.getpwnam(name)
    except KeyError:
        try:
            subprocess.run(["useradd", "--system", "--user-group", "--no-create-home",
                            "--shell", "/usr/sbin/nologin", name],
                           check=True, capture_output=True, timeout=60)
        except (OSError, subprocess.SubprocessError) as e:
            return Unavailable("cannot make the user %s: %s" % (name, e))
        atexit.register(subprocess.run, ["userdel", name], capture_output=True, timeout=60)
        entry = pwd.getpwnam(name)
    return entry.pw_uid, entry.pw_gid


def becoming(uid, gid):
    """For preexec_fn: the child drops every group and takes uid and gid."""
    def become():
        os.setgroups([])
        os.setgid(gid)
        os.setuid(uid)
    return become
