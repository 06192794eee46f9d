/*
 * Defines a section's construction and destruction; its timeline links start null and are not
 * deleted with it.
 */
#include "core/model/Section.h"

CSection::CSection() = default;

CSection::~CSection() = default;
