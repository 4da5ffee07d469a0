-- Every program compares the database's schema with its own at start, under
-- whatever login the user has: the record of applied schema files is readable
-- by all. (The table itself is made by the schema routine before the first
-- file.)
GRANT SELECT ON LwSchemaVersion TO PUBLIC;
