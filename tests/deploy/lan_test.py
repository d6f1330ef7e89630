#!/usr/bin/python3
"""The deployment panel against a server that is not on loopback.

  lan_test.py --app PATH/tarnwick-test

Runs the real-window deployment tests (tests/e2e/deploy.test.mjs, the save
and the end-to-end deployment) inside a private network namespace whose only
addresses are loopback and one address of the test network (10.77.0.0/16, no
default route), with the simulated server listening on that address: this
proves that the page, served from its own secure scheme, may reach a plain
http:// server of the site's network. Everything is removed at the end.
Exit code 0: passed; 1: failed; 77: skipped (no root, `ip netns`, Xvfb,
WebKitWebDriver or node).
"""

import argparse
import os
import shutil
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "net"))

from netns import SKIP, TestNet, unavailable_reason  # noqa: E402

ADDRESS = "10.77.60.1"
TESTS = "comes forward on Deploy|deploys end to end"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True)
    args = parser.parse_args()
    reason = unavailable_reason()
    for program in ("Xvfb", "WebKitWebDriver", "node"):
        if not reason and not shutil.which(program):
            reason = "%s is not installed" % program
    if reason:
        print("skipped:", reason)
        return SKIP
    net = TestNet()
    try:
        ns = net.namespace("deploy")
        net.address(ns, "lo", ADDRESS + "/32")
        env = dict(os.environ, TARNWICK_TEST_BINARY=os.path.abspath(args.app), TARNWICK_DEPLOY_HOST=ADDRESS)
        result = net.run_in(
            ns,
            ["node", "--test", "--test-concurrency=1", "--test-name-pattern", TESTS,
             os.path.join(ROOT, "tests", "e2e", "deploy.test.mjs")],
            capture_output=False,
            cwd=ROOT,
            env=env,
            timeout=240,
        )
        return 0 if result.returncode == 0 else 1
    finally:
        net.close()


if __name__ == "__main__":
    sys.exit(main())
