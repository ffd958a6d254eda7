"""What the release's SPDX 2.3 documents share (scripts/windows-components, scripts/package-sbom):
the document's frame, identifiers, checksums and package references."""

import hashlib
import json
import os
import re
import time

CREATORS = ["Organization: The TarvokZIP developers", "Tool: TarvokZIP's release scripts"]
PROGRAM = {
    "supplier": "Organization: The TarvokZIP developers", "downloadLocation": "NOASSERTION",
    "filesAnalyzed": False, "licenseConcluded": "MIT", "licenseDeclared": "MIT",
    "copyrightText": "Copyright (c) 2026 The TarvokZIP developers",
    "primaryPackagePurpose": "APPLICATION",
}


def spdx_id(*parts):
    return "SPDXRef-" + re.sub(r"[^A-Za-z0-9.-]+", "-", "-".join(parts))


def purl(package, version, arch):
    """The package URL of a Debian package: its name in Debian, never where it is fetched."""
    return "pkg:deb/debian/%s@%s?arch=%s" % (package, version.replace("+", "%2B")
                                             .replace(":", "%3A"), arch)


def purl_ref(package, version, arch):
    return [{"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
             "referenceLocator": purl(package, version, arch)}]


def checksums(data):
    return [{"algorithm": "SHA1", "checksumValue": hashlib.sha1(data).hexdigest()},
            {"algorithm": "SHA256", "checksumValue": hashlib.sha256(data).hexdigest()}]


class Document:
    """An SPDX document that describes one package, ROOT, with its files."""

    def __init__(self, name, root, version, description):
        epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
        self.root = spdx_id(root)
        self.data = {
            "spdxVersion": "SPDX-2.3", "dataLicense": "CC0-1.0", "SPDXID": "SPDXRef-DOCUMENT",
            "name": name,
            "creationInfo": {"created": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(epoch)),
                             "creators": CREATORS},
            "packages": [dict(PROGRAM, name=root, SPDXID=self.root, versionInfo=version,
                              description=description)],
            "files": [], "relationships": [], "hasExtractedLicensingInfos": [],
        }
        self.relate("SPDXRef-DOCUMENT", "DESCRIBES", self.root)

    def relate(self, element, kind, related):
        self.data["relationships"].append({"spdxElementId": element, "relationshipType": kind,
                                           "relatedSpdxElement": related})

    def add_file(self, name, data):
        file_id = spdx_id("File", name)
        self.data["files"].append({"fileName": "./" + name, "SPDXID": file_id,
                                   "checksums": checksums(data),
                                   "licenseConcluded": "NOASSERTION",
                                   "copyrightText": "NOASSERTION"})
        self.relate(self.root, "CONTAINS", file_id)
        return file_id

    def add_package(self, **fields):
        entry = dict({"downloadLocation": "NOASSERTION", "filesAnalyzed": False,
                      "licenseConcluded": "NOASSERTION", "licenseDeclared": "NOASSERTION",
                      "copyrightText": "NOASSERTION"}, **fields)
        self.data["packages"].append(entry)
        return entry["SPDXID"]

    def write(self, out, extracted=()):
        uses = json.dumps(self.data)
        self.data["hasExtractedLicensingInfos"] = [
            {"licenseId": licence, "name": name, "extractedText": text}
            for licence, name, text in extracted if licence in uses]
        # A namespace of this document's own, the same for the same content.
        digest = hashlib.sha256(json.dumps(self.data, sort_keys=True).encode()).hexdigest()
        self.data["documentNamespace"] = "https://tarvok.de/spdx/%s-%s" % (self.data["name"],
                                                                          digest)
        with open(out, "w") as f:
            f.write(json.dumps(self.data, indent=2) + "\n")
