"""Stand-ins for the maker's web service and the download hosts, for the program under test.

The service speaks plain http on this machine (the address setting allows that only on loopback);
the download hosts speak https with a CA made for the run, at port 443 of the test's own network
namespace. `routed_program.sh` starts the program where those host names lead to this machine and the
CA is trusted; the program itself has no switch for either.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

from harness import BINARY

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SERVER = os.path.join(ROOT, "tests", "standin_tls", "server.py")
ROUTED_PROGRAM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "routed_program.sh")
SYSTEM_CA = "/etc/ssl/certs/ca-certificates.crt"


class StandIn:
    """tests/standin_tls/server.py in a folder of its own; see that file for the answer fields."""

    def __init__(self, names=(), plain=False, port=0):
        self.dir = tempfile.mkdtemp(prefix="zorv-standin-")
        self.routes = {}
        self.write_routes()
        args = [sys.executable, SERVER, "--dir", self.dir, "--port", str(port)]
        args += ["--plain"] if plain else ["--names", ",".join(names)]
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline().split()
        if len(line) != 2 or line[0] != "PORT":
            raise RuntimeError(f"stand-in did not start: {line}")
        self.port = int(line[1])

    @property
    def ca_file(self):
        return os.path.join(self.dir, "ca.pem")

    def write_routes(self):
        with open(os.path.join(self.dir, "routes.json.tmp"), "w") as f:
            json.dump(self.routes, f)
        os.replace(os.path.join(self.dir, "routes.json.tmp"), os.path.join(self.dir, "routes.json"))

    def route(self, key, *answers):
        self.routes[key] = list(answers)
        self.write_routes()

    def body_file(self, name, data):
        path = os.path.join(self.dir, "body-" + name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def requests(self):
        try:
            with open(os.path.join(self.dir, "requests.jsonl")) as f:
                return [json.loads(line) for line in f]
        except FileNotFoundError:
            return []

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class RoutedWorld:
    """A world mix-in whose program `ROUTED_PROGRAM` starts; `routing` is what `routing_env` made."""

    routing = {}

    def env(self):
        env = super().env()
        env.update(self.routing, ZORV_PROGRAM=BINARY)
        return env


def routing_env(folder, hosts, ca_file):
    """Files for routed_program.sh: host names leading to this machine and the system CAs plus the test's."""
    hosts_file = os.path.join(folder, "hosts")
    with open(hosts_file, "w") as f:
        f.write("127.0.0.1 localhost\n::1 localhost\n")
        for name in hosts:
            f.write(f"127.0.0.1 {name}\n")
    bundle = os.path.join(folder, "ca-bundle.crt")
    with open(bundle, "wb") as out:
        for path in (SYSTEM_CA, ca_file):
            with open(path, "rb") as f:
                out.write(f.read())
    return {"ROUTED_HOSTS": hosts_file, "ROUTED_CA": bundle}
