"""Checks for the fields of a job request; each check answers the value to use or raises."""
from __future__ import annotations

import math
import os
from typing import Any, Callable

from media import parse_data_url
from page_names import name_from_page
from source_file import SourceFile, close_sources, open_below

REQUIRED = object()
Check = Callable[[Any], Any]


class FieldError(ValueError):
    pass


def _is_number(value: Any) -> bool:
    return isinstance(value, (int, float)) and not isinstance(value, bool) and math.isfinite(value)


def number(low: float, high: float) -> Check:
    def check(value: Any) -> float:
        if not _is_number(value):
            raise FieldError("must be a number")
        if not low <= value <= high:
            raise FieldError("must be between %s and %s" % (low, high))
        return float(value)
    return check


def integer(low: int, high: int) -> Check:
    def check(value: Any) -> int:
        if not _is_number(value) or int(value) != value:
            raise FieldError("must be a whole number")
        if not low <= value <= high:
            raise FieldError("must be between %d and %d" % (low, high))
        return int(value)
    return check


def text(max_length: int = 20000) -> Check:
    def check(value: Any) -> str:
        if not isinstance(value, str):
            raise FieldError("must be text")
        if len(value) > max_length:
            raise FieldError("must be at most %d characters" % max_length)
        return value
    return check


def flag(value: Any) -> bool:
    if not isinstance(value, bool):
        raise FieldError("must be true or false")
    return value


def choice(*values: str) -> Check:
    def check(value: Any) -> str:
        if value not in values:
            raise FieldError("must be one of: " + ", ".join(values))
        return value
    return check


def numbers(count: int, low: float, high: float) -> Check:
    each = number(low, high)

    def check(value: Any) -> list[float]:
        if not isinstance(value, list) or len(value) != count:
            raise FieldError("must be a list of %d numbers" % count)
        return [each(v) for v in value]
    return check


def image_data_url(value: Any):
    try:
        return parse_data_url(value)
    except ValueError as exc:
        raise FieldError(str(exc))


def image_data_urls(value: Any) -> list:
    if not isinstance(value, list):
        raise FieldError("must be a list of image data URLs")
    return [image_data_url(v) for v in value]


def output_file(output_dir: str) -> Check:
    """A path below the output folder ("/" separators; a bare name for a file at its top), in the
    page's form of a name, of an existing file there, answered opened (SourceFile).

    Renders in project and storyboard subfolders are sent this way. Absolute paths, "." and ".."
    parts and backslashes are refused as a field; a file that is missing or leads out (a link) is
    refused with SourceRefused, so a request cannot read files elsewhere.
    """
    def check(value: Any) -> SourceFile:
        if not isinstance(value, str) or not value:
            raise FieldError("must be a file name in the output folder")
        name = name_from_page(value)
        parts = name.split("/")
        if "\\" in name or "\x00" in name or any(part in ("", ".", "..") for part in parts):
            raise FieldError("must be a path inside the output folder")
        return open_below(output_dir, parts, name)
    return check


def check_fields(body: dict, rules: dict[str, tuple[Check, Any]]) -> tuple[dict, list[dict]]:
    """Answer the checked parameters (defaults filled in) and the list of refusals."""
    params, problems = {}, []
    try:
        _check_each(body, rules, params, problems)
    except BaseException:
        close_sources(params)
        raise
    if problems:
        close_sources(params)
    return params, problems


def _check_each(body: dict, rules: dict[str, tuple[Check, Any]], params: dict, problems: list[dict]) -> None:
    for name, (check, default) in rules.items():
        if name not in body or body[name] is None:
            if default is REQUIRED:
                problems.append(refusal(name, "is required"))
            else:
                params[name] = default
            continue
        try:
            params[name] = check(body[name])
        except FieldError as exc:
            problems.append(refusal(name, str(exc)))


def refusal(field: str, message: str) -> dict:
    return {"loc": ["body", field], "msg": "%s %s" % (field, message), "type": "value_error"}
