// Element type codes and container codes: the vocabulary both conversion
// directions share.  A code names the same shape on the R and the Python
// side.  TYPE_NONE, TYPE_LOGICAL, TYPE_LONG, TYPE_NUMERIC and TYPE_STRING
// equal R's own vector types (NILSXP, LGLSXP, INTSXP, REALSXP, STRSXP).
#pragma once

enum vq_type_code : int {
  TYPE_UNKNOWN = -1,
  TYPE_NONE = 0,
  TYPE_LIST = 2,
  TYPE_LOGICAL = 10,
  TYPE_FACTOR = 11,
  TYPE_INT = 12,
  TYPE_LONG = 13,
  TYPE_NUMERIC = 14,
  TYPE_COMPLEX = 15,  // R's CPLXSXP; only typed lists from Python carry it
  TYPE_STRING = 16,
  TYPE_UNICODE = 17,
};

enum vq_container_code : int {
  CONTAINER_NONE = 0,
  CONTAINER_VECTOR = 100,
  CONTAINER_SCALAR = 110,
  CONTAINER_TLIST = 120,
  CONTAINER_TTUPLE = 130,
  CONTAINER_NUMPY_VECTOR = 140,
  CONTAINER_VECTOR_AS_LIST = 150,
  CONTAINER_VECTOR_AS_TUPLE = 160,
  CONTAINER_MATRIX = 200,
  CONTAINER_MATRIX_AS_LIST = 210,
  CONTAINER_NUMPY_MATRIX = 220,
  CONTAINER_CVXOPT_MATRIX = 230,
  CONTAINER_ARRAY = 300,
  CONTAINER_NUMPY_ARRAY = 310,
  CONTAINER_LIST = 400,
  CONTAINER_TUPLE = 401,
  CONTAINER_NLTK_TREE = 410,
  CONTAINER_TREE = 411,
  CONTAINER_SLAM = 420,
  CONTAINER_CVXOPT_SPARSE = 421,
  CONTAINER_SCIPY_BSR = 422,
  CONTAINER_SCIPY_COO = 423,
  CONTAINER_SCIPY_CSC = 424,
  CONTAINER_SCIPY_CSR = 425,
  CONTAINER_SCIPY_DIA = 426,
  CONTAINER_SCIPY_DOK = 427,
  CONTAINER_SCIPY_LIL = 428,
  CONTAINER_DICT = 430,
  CONTAINER_DATA_FRAME = 500,
  CONTAINER_PANDAS_DATA_FRAME = 510,
  CONTAINER_ENVIRONMENT = 600,
  CONTAINER_PYTHON_OBJECT = 700,
};

// The hundred a container code belongs to (1 vectors, 2 matrices, 3 arrays,
// 4 lists and sparse matrices, 5 data frames).
inline int container_family(int code) { return code / 100; }
