-- The name of the session's login as a plain text value. The login's own
-- type carries the byte-wise collation, which cannot be compared with the
-- case-insensitive columns (UsrName = current_user fails); the result of this
-- function takes the column's collation, so UsrName = user_name() compares
-- without regard to case, as the system expects.
CREATE OR REPLACE FUNCTION user_name() RETURNS text
    LANGUAGE sql STABLE
    AS $$SELECT current_user::text$$;
