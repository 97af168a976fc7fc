#pragma once

// Banded reports: the elements (labels, expressions, system data, shapes, pictures, rich
// text), the bands that hold them, the report that lays bands out onto pages, report
// definition files and the registry of element classes, each family in a header of its own.

#include "report/KwRBand.h"
#include "report/KwRControl.h"
#include "report/KwRLabels.h"
#include "report/KwRShapes.h"
#include "report/KwReport.h"
