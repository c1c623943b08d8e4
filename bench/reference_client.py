#!/usr/bin/env python3
"""The plainest client of the router interface, for kivaro_bench to measure
Kivaro's start-up against: Python's standard library only, one request after
the other, each on a fresh connection, exactly the requests Kivaro's start-up
sends (the PBKDF2 login, the question whether the router speaks REST, the
device list, one state request per switch or lamp, the template list, the
routine list). Prints the monotonic clock once it has them all.

usage: reference_client.py ROUTER_BASE_URL [USERNAME PASSWORD]
"""

import hashlib
import http.client
import json
import sys
import time
import urllib.parse
import xml.etree.ElementTree as ElementTree


def get(base, target, headers=None):
    """One GET on its own connection, closed afterwards; returns the body."""
    connection = http.client.HTTPConnection(base.hostname, base.port, timeout=20)
    try:
        connection.request("GET", target, headers=headers or {})
        return connection.getresponse().read()
    finally:
        connection.close()


def pbkdf2_response(challenge, password):
    _, rounds1, salt1, rounds2, salt2 = challenge.split("$")
    first = hashlib.pbkdf2_hmac("sha256", password.encode(), bytes.fromhex(salt1), int(rounds1))
    second = hashlib.pbkdf2_hmac("sha256", first, bytes.fromhex(salt2), int(rounds2))
    return salt2 + "$" + second.hex()


def session_id(base, username, password):
    offer = ElementTree.fromstring(get(base, "/login_sid.lua?version=2"))
    response = pbkdf2_response(offer.findtext("Challenge"), password)
    query = urllib.parse.urlencode(
        {"version": "2", "username": username, "response": response})
    return ElementTree.fromstring(get(base, "/login_sid.lua?" + query)).findtext("SID")


def command(base, name, sid, ain=None):
    target = "/webservices/homeautoswitch.lua?switchcmd=" + name
    if ain is not None:
        target += "&ain=" + urllib.parse.quote(ain)
    return get(base, target + "&sid=" + sid)


def switched(device):
    return device.find("switch/state") is not None or \
        device.find("simpleonoff/state") is not None


def main():
    if len(sys.argv) not in (2, 4):
        sys.exit(__doc__)
    base = urllib.parse.urlsplit(sys.argv[1])
    username, password = sys.argv[2:4] if len(sys.argv) == 4 else ("Username", "Passwort")
    sid = session_id(base, username, password)
    # Kivaro reads the answer only when it is JSON; any other is a "no".
    overview = get(base, "/api/v0/smarthome/overview", {"Authorization": "AVM-SID " + sid})
    try:
        json.loads(overview)
    except ValueError:
        pass
    devices = ElementTree.fromstring(command(base, "getdevicelistinfos", sid))
    for device in devices.iter("device"):
        if device.findtext("present") == "1" and switched(device):
            ElementTree.fromstring(command(base, "getdeviceinfos", sid, device.get("identifier")))
    ElementTree.fromstring(command(base, "gettemplatelistinfos", sid))
    ElementTree.fromstring(command(base, "gettriggerlistinfos", sid))
    print("startup-done-ns", time.clock_gettime_ns(time.CLOCK_MONOTONIC), flush=True)


if __name__ == "__main__":
    main()
