"""The rules of SPDX 2.3 that the release's documents must keep (tests/windows/test_windows.py,
tests/package/check-sbom): the required fields, identifiers that resolve, checksums, and
licence expressions of SPDX's own identifiers, as Debian ships their lists."""

import json
import pathlib
import re

# SPDX's licence identifiers and exceptions, from Debian's node-spdx-license-ids and
# node-spdx-exceptions.
SPDX_LISTS = pathlib.Path("/usr/share/nodejs")


def check_licence_expression(expression, references):
    known = set(json.loads((SPDX_LISTS / "spdx-license-ids" / "index.json").read_text()))
    known |= set(json.loads((SPDX_LISTS / "spdx-license-ids" / "deprecated.json").read_text()))
    exceptions = set(json.loads((SPDX_LISTS / "spdx-exceptions" / "index.json").read_text()))
    if expression in ("NOASSERTION", "NONE"):
        return
    words = expression.replace("(", " ( ").replace(")", " ) ").split()
    for before, word in zip([None] + words, words):
        if word in ("AND", "OR", "WITH", "(", ")"):
            continue
        if before == "WITH":
            assert word in exceptions, "%r: no SPDX exception %r" % (expression, word)
        else:
            assert word.rstrip("+") in known or word in references, \
                "%r: no SPDX licence %r" % (expression, word)


def check_spdx(document):
    """The fields that SPDX 2.3 requires, and identifiers that resolve."""
    for key, value in (("spdxVersion", "SPDX-2.3"), ("dataLicense", "CC0-1.0"),
                       ("SPDXID", "SPDXRef-DOCUMENT")):
        assert document.get(key) == value, (key, document.get(key))
    assert document["name"] and document["documentNamespace"].startswith("https://")
    assert "#" not in document["documentNamespace"]
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", document["creationInfo"]["created"])
    assert document["creationInfo"]["creators"]
    references = {e["licenseId"] for e in document.get("hasExtractedLicensingInfos", [])}
    ids = ["SPDXRef-DOCUMENT"]
    for package in document["packages"]:
        for key in ("name", "SPDXID", "downloadLocation"):
            assert package.get(key), "a package without %s: %s" % (key, package)
        for key in ("licenseConcluded", "licenseDeclared"):
            check_licence_expression(package[key], references)
        ids.append(package["SPDXID"])
    for entry in document["files"]:
        assert entry["fileName"].startswith("./")
        assert any(c["algorithm"] == "SHA1" for c in entry["checksums"]), entry
        ids.append(entry["SPDXID"])
    assert len(ids) == len(set(ids)), "SPDX identifiers used twice"
    assert all(re.fullmatch(r"SPDXRef-[A-Za-z0-9.-]+", i) for i in ids), ids
    for relation in document["relationships"]:
        assert relation["spdxElementId"] in ids and relation["relatedSpdxElement"] in ids, relation
    assert any(r["relationshipType"] == "DESCRIBES" for r in document["relationships"])


