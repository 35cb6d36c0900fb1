#!/usr/bin/env python3
"""Checks the committed content: regenerates it into a scratch folder and compares the two trees, then
validates every content file against the JSON Schema the program's loader describes.

usage: check_content.py SCHEMA_PROGRAM  (the built slicefall-schema)"""
import filecmp
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(ROOT, "content")


def json_files(top):
    found = set()
    for folder, dirs, files in os.walk(top):
        dirs[:] = [d for d in dirs if d != "tools"]
        found.update(os.path.relpath(os.path.join(folder, f), top) for f in files if f.endswith(".json"))
    return found


def compare(scratch):
    """The generated files that differ from the committed ones, as messages."""
    made, kept = json_files(scratch), json_files(CONTENT)
    faults = [f"content/{f}: not written by make_content.py" for f in sorted(kept - made)]
    faults += [f"content/{f}: written by make_content.py but not committed" for f in sorted(made - kept)]
    faults += [f"content/{f}: differs from what make_content.py writes" for f in sorted(made & kept)
               if not filecmp.cmp(os.path.join(scratch, f), os.path.join(CONTENT, f), shallow=False)]
    return faults


def validate(schema_program):
    from jsonschema import Draft202012Validator
    from jsonschema.exceptions import best_match
    schema = json.loads(subprocess.run([schema_program], check=True, capture_output=True, text=True).stdout)
    validator = Draft202012Validator(schema)
    validator.check_schema(schema)
    faults = []
    for rel in sorted(json_files(CONTENT)):
        with open(os.path.join(CONTENT, rel)) as f:
            data = json.load(f)
        # The top level is one of three documents: judge each file against the one it is.
        kind = "build" if rel == "build.json" else "scene" if rel.startswith("scenes/") else "asset"
        if kind == "asset":
            # An asset names its type: judge it against that type's definition alone.
            kind = next((name for name, d in schema["$defs"].items() if name.startswith("asset:") and
                         data.get("type") in d.get("properties", {}).get("type", {}).get("enum", [])), kind)
        errors = list(validator.evolve(schema={**schema, "anyOf": [{"$ref": f"#/$defs/{kind}"}]}).iter_errors(data))
        for e in errors[:3]:
            # Of the alternatives a "one of" tried, the closest one says what is wrong.
            while e.context:
                e = best_match(e.context)
            where = "/".join(str(p) for p in e.absolute_path) or "(top)"
            faults.append(f"content/{rel}: {where}: {e.message[:300]}")
    return faults


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory(prefix="slicefall-content-") as scratch:
        subprocess.run([sys.executable, os.path.join(CONTENT, "tools", "make_content.py"), "--out", scratch], check=True)
        faults = compare(scratch)
    faults += validate(sys.argv[1])
    for f in faults:
        print(f, file=sys.stderr)
    if faults:
        sys.exit(f"check-content: {len(faults)} fault(s); run python3 content/tools/make_content.py and commit")
    print(f"check-content: {len(json_files(CONTENT))} content files match make_content.py and the schema")


if __name__ == "__main__":
    main()
